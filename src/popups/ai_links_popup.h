#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "library/settings.h"

class QFrame;
class QUrl;
class QVBoxLayout;

namespace nimbrel {
class DelayScheduler;
class SingleShotTimer;
}  // namespace nimbrel

// The small card that drops below the toolbar's globe button while the pointer rests on it:
// one row per web link, in list order; a click opens the address in the web browser and
// closes the card. One instance lives as long as the program; it is a parentless tool-tip
// window.
class AILinksPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int HIDE_DELAY_MS = 400;
    // The window's top edge lies this far below the button's bottom edge.
    static constexpr int GAP = 4;

    // Hands an address to the system's web browser; returns whether the launch went out.
    using UrlOpener = std::function<bool(const QUrl&)>;

    // The hide timer runs on `scheduler` (not owned; it must outlive the popup); without one it
    // runs on the event loop.
    explicit AILinksPopup(nimbrel::DelayScheduler* scheduler = nullptr);
    ~AILinksPopup() override;

    // Runs the timers on `scheduler` from now on (not owned; it must outlive the popup), or on
    // the event loop again with null; pending intervals are cancelled.
    void set_scheduler(nimbrel::DelayScheduler* scheduler);

    // Rebuilds the rows from `links`; the old rows are deleted after the current event.
    void set_links(const std::vector<nimbrel::LinkRecord>& links);
    // Places the window 4 px below `widget`, left-aligned with it, shows it and stops the hide
    // timer.
    void show_below(QWidget* widget);
    // Replaces the browser launch (tests record the addresses instead).
    void set_url_opener(UrlOpener opener);

    nimbrel::SingleShotTimer* _hide_timer = nullptr;
    QFrame* _container = nullptr;
    QVBoxLayout* _lo = nullptr;

public Q_SLOTS:
    // Hides the window 400 ms from now (the interval begins anew when it runs).
    void schedule_hide();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Hands `address` to the browser when it is a valid absolute URL (logged otherwise), then
    // hides the popup whatever came of it.
    void _open(const QString& address);

    // Runs the timers unless a scheduler is put in.
    nimbrel::DelayScheduler* _own_scheduler = nullptr;
    UrlOpener _open_url;
};
