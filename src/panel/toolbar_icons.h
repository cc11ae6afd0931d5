#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace nimbrel {

// Draws a toolbar icon ("search", "globe", "sort", "settings", "minimize", "close") on a
// transparent square of `size`; the ink is text2 unless `color` is given.
QIcon toolbar_icon(const QString& name, int size = 24, const QColor& color = QColor());

}  // namespace nimbrel
