/*
 * A frameless, always-on-top tool-tip window that lists named links as flat buttons below an
 * anchor widget. set_links rebuilds the rows and show_below places and shows the window. A click
 * validates the address, passes it to the replaceable opener and hides the popup. One single-shot
 * hide timer, run on an outside scheduler or the popup's own, is started by schedule_hide and by
 * the pointer leaving, and is stopped by showing and by the pointer entering.
 */
#include "popups/ai_links_popup.h"
#include "popups/preview_placement.h"

#include <QFrame>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "base/delay_scheduler.h"
#include "base/error_log.h"
#include "base/qt_text.h"
#include "base/single_shot_timer.h"
#include "popups/web_browser.h"
#include "ui/clear_layout.h"
#include "ui/drop_shadow.h"
#include "ui/style.h"
#include "ui/task_bar.h"
#include "ui/translucency.h"

using namespace nimbrel;

namespace {

QString row_style()
{
    return QStringLiteral(
               "QPushButton { text-align: left; padding: 10px 18px; border: none;"
               " border-radius: 6px; font-size: 15px; color: %1; background: transparent; }"
               "QPushButton:hover { background: %2; }")
        .arg(palette::text, palette::accent_light);
}

// The address as the browser gets it, or an invalid URL when it is none: parsed strictly, and
// it must name its scheme (a bare "example.com" would be taken as a local file).
QUrl link_url(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() ? url : QUrl();
}

}  // namespace

AILinksPopup::AILinksPopup(DelayScheduler* scheduler)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint),
      _own_scheduler(new DelayScheduler(this)),
      _open_url([](const QUrl& url) { return open_in_browser(url); })
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    nimbrel::keep_off_task_bar(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);

    // The timer has to exist before set_scheduler moves it onto the given scheduler, and it starts
    // on the popup's own scheduler so it always has one.
    _hide_timer = new SingleShotTimer(HIDE_DELAY_MS, *_own_scheduler, this);
    connect(_hide_timer, &SingleShotTimer::timeout, this, &QWidget::hide);
    set_scheduler(scheduler);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    _container = new QFrame(this);
    _container->setObjectName(QStringLiteral("links_card"));
    _container->setStyleSheet(
        QStringLiteral("QFrame#links_card { background: white; border-radius: 10px;"
                       " border: 1px solid %1; }")
            .arg(palette::border));
    add_drop_shadow(_container, 20, 4, 25, 10);
    // Without a compositor the see-through margin would show black: the window is cut to the card.
    shape_to_card_without_compositor(this, _container, 10, Qt::white);
    outer->addWidget(_container);
    shape_to_card_without_compositor(this, _container, 10, Qt::white);

    _lo = new QVBoxLayout(_container);
    _lo->setContentsMargins(6, 6, 6, 6);
    _lo->setSpacing(2);
}

AILinksPopup::~AILinksPopup() = default;

void AILinksPopup::set_scheduler(DelayScheduler* scheduler)
{
    // A null scheduler falls back to the popup's own, so passing null later undoes an outside one.
    DelayScheduler& target = scheduler ? *scheduler : *_own_scheduler;
    _hide_timer->set_scheduler(target);
}

void AILinksPopup::set_links(const std::vector<LinkRecord>& links)
{
    // Rows from earlier calls are removed first; an empty list leaves an empty card, and
    // adjustSize then fits the window to whatever rows remain.
    clear_layout(_lo);
    for (const LinkRecord& link : links) {
        // "&" would otherwise mark a shortcut letter instead of showing itself.
        auto* row = new QPushButton(
            nimbrel::to_qstring(link.name).replace(QLatin1Char('&'), QStringLiteral("&&")),
            _container);
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(row_style());
        const QString address = nimbrel::to_qstring(link.url);
        // The address is captured by value, and connecting with this as the context object drops
        // the connection when the popup is destroyed.
        connect(row, &QPushButton::clicked, this, [this, address] { _open(address); });
        _lo->addWidget(row);
    }
    adjustSize();
}

void AILinksPopup::show_below(QWidget* widget)
{
    // Below the button, on the button's monitor.
    const QPoint below = widget->mapToGlobal(QPoint(0, widget->height() + GAP));
    // The popup-sized rectangle starts GAP pixels below the widget's bottom-left corner and is
    // passed to keep_on_screen with the screen area of the monitor holding the widget's top-left
    // corner.
    move(keep_on_screen(QRect(below, size()), screen_area_at(widget->mapToGlobal(QPoint(0, 0)))));
    show();
    // The timer is stopped after showing so that a hide still pending from an earlier leave cannot
    // close the popup that was just shown.
    _hide_timer->stop();
}

void AILinksPopup::set_url_opener(UrlOpener opener)
{
    _open_url = std::move(opener);
}

void AILinksPopup::schedule_hide()
{
    _hide_timer->start();
}

void AILinksPopup::_open(const QString& address)
{
    const QUrl url = link_url(address);
    if (url.isValid())
        _open_url(url);
    else
        log_error("Invalid link address '" + address.toStdString() + "'");
    // The popup hides after every click, whether or not the address was valid.
    hide();
}

void AILinksPopup::enterEvent(QEvent* event)
{
    // Entering cancels any pending hide.
    _hide_timer->stop();
    QWidget::enterEvent(event);
}

void AILinksPopup::leaveEvent(QEvent* event)
{
    // Leaving starts the hide, so the popup closes HIDE_DELAY_MS after the pointer leaves unless
    // the pointer comes back first.
    _hide_timer->start();
    QWidget::leaveEvent(event);
}
