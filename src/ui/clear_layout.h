#pragma once

class QLayout;

namespace nimbrel {

// Empties a layout: every item is taken out; a widget is hidden at once and deleted once control
// returns to the event loop (a rebuild may start from inside one of the widgets' own signals);
// nested layouts are emptied the same way.
void clear_layout(QLayout* layout);

}  // namespace nimbrel
