#include "panel/card_feed.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "panel/card_metrics.h"

namespace nimbrel {

namespace {

// A spacer as tall as `count` places of the card rhythm. A box layout puts no spacing before
// an empty item such as a spacer, so the spacer takes that too.
QSpacerItem* place_holder(std::size_t count)
{
    return new QSpacerItem(0, static_cast<int>(count) * CARD_PITCH, QSizePolicy::Minimum, QSizePolicy::Fixed);
}

}  // namespace

CardFeed::CardFeed(QScrollArea* area, QVBoxLayout* inner, MakeCard make, QObject* parent)
    : QObject(parent), _area(area), _inner(inner), _make_card(std::move(make))
{
    _check = new QTimer(this);
    _check->setSingleShot(true);
    _check->setInterval(0);
    connect(_check, &QTimer::timeout, this, &CardFeed::fill);
    QScrollBar* bar = _area->verticalScrollBar();
    // A scroll (a drag of the thumb included) makes the cards before the view is painted.
    connect(bar, &QScrollBar::valueChanged, this, &CardFeed::fill);
    connect(bar, &QScrollBar::rangeChanged, this, &CardFeed::_schedule_fill);
    _area->viewport()->installEventFilter(this);
}

int CardFeed::cards_per_screen(int viewport_height)
{
    return std::max(1, viewport_height / CARD_PITCH + 1);
}

void CardFeed::start(std::size_t count, std::size_t made)
{
    stop();
    _count = count;
    if (_count == 0)
        return;
    made = std::clamp<std::size_t>(made, 1, _count);
    int items = 0;
    for (std::size_t i = 0; i < made; ++i)
        items += _make_card(i, i == 0, items);
    _runs.push_back({0, made, true, items});
    _made_count = made;
    if (made < _count) {
        _inner->insertItem(items, place_holder(_count - made));
        _runs.push_back({made, _count, false, 1});
    }
    _schedule_fill();
}

void CardFeed::stop()
{
    _count = 0;
    _runs.clear();
    _made_count = 0;
    _check->stop();
}

void CardFeed::_make(std::size_t place)
{
    int index = 0;
    auto run = _runs.begin();
    for (; run != _runs.end() && !(place >= run->from && place < run->to); ++run)
        index += run->items;
    if (run == _runs.end() || run->made)
        return;
    // The spacer of [from, to) becomes [from, place) + the card + [place + 1, to).
    const Run gap = *run;
    delete _inner->takeAt(index);
    std::vector<Run> parts;
    int at = index;
    if (gap.from < place) {
        _inner->insertItem(at++, place_holder(place - gap.from));
        parts.push_back({gap.from, place, false, 1});
    }
    const int items = _make_card(place, place == 0, at);
    at += items;
    parts.push_back({place, place + 1, true, items});
    if (place + 1 < gap.to) {
        _inner->insertItem(at, place_holder(gap.to - place - 1));
        parts.push_back({place + 1, gap.to, false, 1});
    }
    run = _runs.erase(run);
    _runs.insert(run, parts.begin(), parts.end());
    ++_made_count;
}

void CardFeed::make(std::size_t place)
{
    if (place < _count)
        _make(place);
}

void CardFeed::fill()
{
    if (remaining() == 0)
        return;
    const QScrollBar* bar = _area->verticalScrollBar();
    const int viewport = std::max(_area->viewport()->height(), CARD_PITCH);
    // The places in view, a screen below it and half a screen above it.
    const long top = std::max(0L, static_cast<long>(bar->value()) - LIST_MARGIN - viewport / 2);
    const long bottom = static_cast<long>(bar->value()) + 2L * viewport;
    const std::size_t first = static_cast<std::size_t>(top / CARD_PITCH);
    const std::size_t last = std::min(_count, static_cast<std::size_t>(bottom / CARD_PITCH + 1));
    for (std::size_t place = first; place < last; ++place)
        _make(place);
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
