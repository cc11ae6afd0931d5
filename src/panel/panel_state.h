#pragma once

#include <QString>
#include <optional>

namespace nimbrel {

// What the panel shows and whether it may hide: the fields that the panel's parts share. The
// panel owns the one instance and lends it to the parts that read or change it.
struct PanelState {
    std::optional<QString> active_cat;  // no value: the row "全部"
    QString search_text;                // stripped; empty means no search
    QString sort_by = QStringLiteral("newest");
    // True while a command of the panel has a dialog open: losing the activation then does not
    // hide the panel.
    bool _ignore_deactivate = false;
};

}  // namespace nimbrel
