#pragma once

class QWidget;

namespace nimbrel {

// Gives `widget` a soft black drop shadow: blur radius `blur`, `dy` px down, opacity
// `alpha` of 255. The widget's window needs a transparent margin around it to show it.
void add_drop_shadow(QWidget* widget, double blur, int dy, int alpha);

}  // namespace nimbrel
