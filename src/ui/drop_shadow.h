#pragma once

class QImage;
class QWidget;

namespace nimbrel {

// Gives `widget`, a card with corners rounded by `radius`, a soft black drop shadow: blur
// radius `blur`, `dy` px down, opacity `alpha` of 255. The shadow is painted by the card's
// parent, in the transparent margin around the card, from a blurred image made once for each
// look (a nine-patch stretched along the card's sides), so a paint costs a few image copies
// rather than a blur of the whole window.
void add_drop_shadow(QWidget* widget, double blur, int dy, int alpha, int radius);

// The nine-patch for a look: the shadow of a card of 2 x (radius + extent) + 1 px, with `extent`
// px of it around the card on every side (extent = shadow_extent(blur)), transparent where the
// card itself lies, `dy` px above the shadow.
QImage shadow_tile(double blur, int dy, int alpha, int radius);
int shadow_extent(double blur);

}  // namespace nimbrel
