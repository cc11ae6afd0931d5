#pragma once

#include <QFont>
#include <QString>
#include <cstdint>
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

// Everything the sidebar and the prompt list are built from: two builds from equal views show
// the same panel.
struct PanelView {
    std::uint64_t revision = 0;  // the library's (DataManager::revision)
    std::optional<QString> active_cat;
    QString search_text;
    QString sort_by;
    int win_w = 0;
    int win_h = 0;
    int sidebar_w = 0;
    QFont font;

    bool operator==(const PanelView& o) const
    {
        return revision == o.revision && active_cat == o.active_cat && search_text == o.search_text
               && sort_by == o.sort_by && win_w == o.win_w && win_h == o.win_h
               && sidebar_w == o.sidebar_w && font == o.font;
    }
    bool operator!=(const PanelView& o) const { return !(*this == o); }
};

}  // namespace nimbrel
