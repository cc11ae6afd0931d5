#pragma once

#include <QObject>
#include <QPoint>
#include <memory>

class AILinksPopup;
class DataManager;
class PreviewPopup;
class QString;
class QWidget;

namespace nimbrel {

class DelayScheduler;

// The panel's two hover popups, created with it and kept for the life of the program: the
// preview side panel beside the panel and the link card below the globe button. Both are
// parentless tool-tip windows, owned here. The panel connects their signals.
class PanelPopups : public QObject {
public:
    explicit PanelPopups(DataManager& data, QObject* parent = nullptr);
    ~PanelPopups() override;

    // Runs both popups' timers through `scheduler` (tests drive one by hand); null goes back to
    // the event loop's timers.
    void set_scheduler(DelayScheduler* scheduler);

    // Opens the side panel for the prompt `pid` beside a panel whose visible top-right corner is
    // the global point `anchor` and whose visible height is `panel_height`, rendered as the
    // setting `markdown_render` says. An id that is in no prompt does nothing.
    void preview(const QString& pid, const QPoint& anchor, int panel_height);

    // Stores an edit from the side panel: the prompt's content changes, nothing else, and the
    // data file is rewritten. False when no prompt has the id. A failing write throws, with the
    // new content kept in memory.
    bool store_edit(const QString& pid, const QString& content);

    // Rebuilds the link card from the setting `ai_links` as it is now and shows it below
    // `button`.
    void show_links(QWidget* button);

    // Hides both at once, as the panel does when it hides or loses the activation.
    void hide_all();

    // True for one of the popups' windows.
    bool is_popup(const QWidget* window) const;

    PreviewPopup* preview_popup() const { return _preview.get(); }
    AILinksPopup* links_popup() const { return _links.get(); }

private:
    DataManager& _data;
    std::unique_ptr<PreviewPopup> _preview;
    std::unique_ptr<AILinksPopup> _links;
};

}  // namespace nimbrel
