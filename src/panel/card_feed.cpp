#include "panel/card_feed.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "panel/card_metrics.h"

namespace nimbrel {

CardFeed::CardFeed(QScrollArea* area, Append append, Finish finish, QObject* parent)
    : QObject(parent), _area(area), _append(std::move(append)), _finish(std::move(finish))
{
    _check = new QTimer(this);
    _check->setSingleShot(true);
    _check->setInterval(0);
    connect(_check, &QTimer::timeout, this, &CardFeed::fill);
    QScrollBar* bar = _area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &CardFeed::_schedule_fill);
    connect(bar, &QScrollBar::rangeChanged, this, &CardFeed::_schedule_fill);
    _area->viewport()->installEventFilter(this);
}

int CardFeed::cards_per_screen(int viewport_height)
{
    return std::max(1, viewport_height / CARD_PITCH + 1);
}

void CardFeed::start(std::vector<std::string> ids, std::size_t made)
{
    _ids = std::move(ids);
    _next = std::min(made, _ids.size());
    if (remaining() == 0) {
        stop();
        _finish();
    } else {
        _schedule_fill();
    }
}

void CardFeed::stop()
{
    _ids.clear();
    _next = 0;
    _check->stop();
}

void CardFeed::fill()
{
    // A hidden list has no layout yet: its scroll range says nothing.
    if (remaining() == 0 || !_area->isVisible())
        return;
    const QScrollBar* bar = _area->verticalScrollBar();
    const int viewport = _area->viewport()->height();
    if (bar->maximum() - bar->value() >= viewport)
        return;
    const std::size_t count =
        std::min(remaining(), static_cast<std::size_t>(cards_per_screen(viewport)));
    _append_next(count);
}

void CardFeed::feed_to(std::size_t count)
{
    if (count > _next && remaining() > 0)
        _append_next(std::min(count, _ids.size()) - _next);
}

void CardFeed::_append_next(std::size_t count)
{
    const std::vector<std::string> batch(_ids.begin() + static_cast<std::ptrdiff_t>(_next),
                                         _ids.begin() + static_cast<std::ptrdiff_t>(_next + count));
    _next += count;
    _append(batch);
    if (remaining() == 0) {
        stop();
        _finish();
    }
}

bool CardFeed::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
        _schedule_fill();
    return QObject::eventFilter(watched, event);
}

void CardFeed::_schedule_fill()
{
    if (remaining() > 0)
        _check->start();
}

}  // namespace nimbrel
