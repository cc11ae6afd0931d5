#pragma once

#include <QColor>
#include <functional>

class QWidget;

namespace nimbrel {

// Whether the see-through pixels of a translucent window blend with the desktop below. On X11
// that takes a compositing manager; without one they show black. Asked anew at every call.
bool translucency_available();

// Start-up hands in the desktop's answer (the platform's compositor probe). Without one,
// translucency is taken as available.
void set_translucency_probe(std::function<bool()> probe);

// Keeps a translucent window whose only opaque part is a rounded card from showing black on a
// desktop without compositor: each time the window is shown, and whenever the card moves or
// changes size, the window is cut to the card's rounded rectangle (its soft shadow goes) and
// painted in `under` below the card, so that the card's anti-aliased corners blend with their
// own colour instead of black. With a compositor the window stays as drawn.
void shape_to_card_without_compositor(QWidget* window, QWidget* card, int radius,
                                      const QColor& under);

}  // namespace nimbrel
