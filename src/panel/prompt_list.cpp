/*
 * Shows the prompts that match a query as a scrolling column of PromptItem cards, made lazily by a
 * CardFeed. _build_prompts fills three vectors indexed by a card's place in the results: _ids
 * holds the record id, _positions holds a cached index into the store's prompts, and _cards holds
 * the widget once it is made, null before. The feed calls back into _insert_card to make a card at
 * a layout index. _record_at finds the record again by id if the store's list has moved. The
 * keyboard selection lives in _selection, and _show_selection makes the selected card on demand.
 */
#include "panel/prompt_list.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>

#include "base/qt_text.h"
#include "library/data_manager.h"
#include "library/prompt_record.h"
#include "library/settings.h"
#include "panel/card_feed.h"
#include "panel/card_metrics.h"
#include "panel/panel_layout.h"
#include "panel/prompt_item.h"
#include "ui/clear_layout.h"
#include "ui/style.h"

namespace nimbrel {
namespace {

using Json = nlohmann::ordered_json;

std::string id_of(const Json& record)
{
    return std::string(PromptRecord(record).id());
}

// A fixed-height strip used for the gap and the rule that separate consecutive cards.
QFrame* spacer_frame(int height, const char* background, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFixedHeight(height);
    frame->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(QLatin1String(background)));
    return frame;
}

}  // namespace

PromptList::PromptList(DataManager& data, QWidget* parent) : QFrame(parent), _data(data)
{
    setObjectName(QStringLiteral("prompt_frame"));
    setStyleSheet(QStringLiteral("QFrame#prompt_frame { background: transparent;"
                                 " border: none; border-bottom-right-radius: 12px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _widget = new QWidget();
    _inner = new QVBoxLayout(_widget);
    _inner->setContentsMargins(LIST_MARGIN, LIST_MARGIN, LIST_MARGIN, LIST_MARGIN);
    _inner->setSpacing(LIST_SPACING);
    // The scroll area shows _widget, whose _inner layout receives the cards, spacers and the
    // trailing add button.
    _area = make_list_area(this, _widget);
    layout->addWidget(_area);
    // The feed calls _insert_card with a result place, a flag for the first card and a layout
    // index, and expects the number of layout items inserted back.
    _card_feed = new CardFeed(
        _area, _inner,
        [this](std::size_t place, bool first, int index) { return _insert_card(place, first, index); },
        this);
}

void PromptList::_build_prompts(const PromptQuery& query, int min_viewport)
{
    // The feed is stopped first so that it cannot insert a card into the layout while the layout
    // is being cleared.
    _card_feed->stop();
    clear_layout(_inner);
    // A new list starts at its top, whatever the last one was scrolled to.
    _area->verticalScrollBar()->setValue(0);

    std::optional<std::string> category;
    // A query without a category gives no category filter.
    if (query.category)
        category = query.category->toStdString();
    const std::vector<const Json*> found =
        _data.get_prompts(category, query.search.toStdString(), query.sort_by.toStdString());
    // The two settings are read once per build, so a change takes effect at the next rebuild.
    _show_use_count = Settings(_data.settings).show_use_count();
    _templates = Settings(_data.settings).templates();
    _searching = !query.search.isEmpty();
    _selection.reset(static_cast<int>(found.size()));
    _ids.clear();
    _ids.reserve(found.size());
    _positions.clear();
    _positions.reserve(found.size());
    const Json* const records = _data.prompts.data();
    for (const Json* record : found) {
        _ids.push_back(id_of(*record));
        // The pointer difference turns a found record into its index in the store. A record at
        // prompts[4] caches 4, which requires that get_prompts return pointers into _data.prompts.
        _positions.push_back(static_cast<std::size_t>(record - records));
    }
    // Every place starts without a card. _insert_card fills it in when the feed or _show_selection
    // makes one.
    _cards.assign(found.size(), nullptr);

    if (found.empty()) {
        _finish_prompt_list(true);
        return;
    }
    // The first screen at once; the feed holds the places of the rest and makes their cards as
    // they come into view.
    const int viewport = std::max(_area->viewport()->height(), min_viewport);
    _card_feed->start(found.size(), static_cast<std::size_t>(CardFeed::cards_per_screen(viewport)));
    _finish_prompt_list(false);
}

int PromptList::_insert_card(std::size_t place, bool first, int index)
{
    const std::string& id = _ids[place];
    const Json* record = _record_at(place);
    int items = 0;
    // Shown at once: a layout counts a widget that is not shown yet as empty, and the list
    // would be shorter than its places until it is.
    const auto insert = [&](QWidget* widget) {
        _inner->insertWidget(index + items++, widget);
        widget->show();
    };
    // Each card after the first is preceded by gap, rule, gap. A later card therefore adds 4 items
    // and the first adds 1.
    if (!first) {
        insert(spacer_frame(CARD_GAP, "transparent", _widget));
        insert(spacer_frame(CARD_RULE, palette::border, _widget));
        insert(spacer_frame(CARD_GAP, "transparent", _widget));
    }
    // The spacer is CARD_HEIGHT + LIST_SPACING tall, so the next cards stay where the feed expects
    // them.
    if (!record) {  // gone since the list was built: its place stays empty (a spacer has no
                    // spacing before it)
        _inner->insertItem(index + items++, new QSpacerItem(0, CARD_HEIGHT + LIST_SPACING,
                                                            QSizePolicy::Minimum, QSizePolicy::Fixed));
        return items;
    }
    auto* card = new PromptItem(*record, _show_use_count, _widget);
    card->show_placeholders(_templates);
    connect(card, &PromptItem::use_requested, this, &PromptList::use_requested);
    connect(card, &PromptItem::preview_requested, this, &PromptList::preview_requested);
    connect(card, &PromptItem::preview_hide_requested, this, &PromptList::preview_hide_requested);
    connect(card, &PromptItem::edit_requested, this, &PromptList::edit_requested);
    card->setContextMenuPolicy(Qt::CustomContextMenu);
    // The id is captured as a copy, so the menu names the card's own prompt even after _ids is
    // refilled by a rebuild.
    const QString qid = nimbrel::to_qstring(id);
    connect(card, &QWidget::customContextMenuRequested, this, [this, card, qid](const QPoint& pos) {
        Q_EMIT context_menu_requested(qid, card->mapToGlobal(pos));
    });
    insert(card);
    // The card is recorded and given the ring if the keyboard selection is already on its place,
    // such as a card made just for the selection.
    if (place < _cards.size()) {
        _cards[place] = card;
        card->set_selected(_selection.current() == static_cast<int>(place));
    }
    return items;
}

const PromptList::Json* PromptList::_record_at(std::size_t place)
{
    const std::vector<Json>& records = _data.prompts;
    const std::string& id = _ids[place];
    std::size_t& at = _positions[place];
    // The fast path is the cached index, trusted only while the record there still has the same
    // id.
    if (at < records.size() && PromptRecord(records[at]).id() == id)
        return &records[at];
    // The store's list changed since the list was built (every change but a use rebuilds it).
    const Json* record = find_prompt(records, id);
    if (record)
        at = static_cast<std::size_t>(record - records.data());
    return record;
}

void PromptList::move_selection(int step)
{
    const std::optional<int> before = _selection.current();
    _selection.move(step);
    // The old card loses its ring only if it was ever made. An unmade place has no widget to
    // clear.
    if (before && static_cast<std::size_t>(*before) < _cards.size() && _cards[static_cast<std::size_t>(*before)])
        _cards[static_cast<std::size_t>(*before)]->set_selected(false);
    _show_selection();
}

std::optional<QString> PromptList::chosen_id() const
{
    // Uses target(), not current(). An index past the known ids gives no id.
    const std::optional<int> index = _selection.target();
    if (!index || *index >= static_cast<int>(_ids.size()))
        return std::nullopt;
    return nimbrel::to_qstring(_ids[static_cast<std::size_t>(*index)]);
}

void PromptList::focus_cards()
{
    setFocus(Qt::TabFocusReason);
    // The move by one is made only when nothing is selected yet, so refocusing the list keeps an
    // existing selection.
    if (!_selection.current())
        move_selection(+1);
}

void PromptList::_show_selection()
{
    const std::optional<int> index = _selection.current();
    if (!index || static_cast<std::size_t>(*index) >= _cards.size())
        return;
    const auto place = static_cast<std::size_t>(*index);
    // Asks the feed to make the card now, so a selection moved past the cards made so far still
    // has a card to show. The feed fills _cards[place] through _insert_card.
    if (!_cards[place])
        _card_feed->make(place);
    PromptItem* card = _cards[place];
    if (!card)
        return;  // gone from the store since the list was built
    card->set_selected(true);
    // A card just made may have no geometry yet: lay the list out before scrolling to it.
    _inner->activate();
    // The vertical margin of LIST_MARGIN keeps the ring from sitting against the viewport's edge.
    _area->ensureWidgetVisible(card, 0, LIST_MARGIN);
}

void PromptList::_finish_prompt_list(bool empty)
{
    // The "no match" label appears only for an empty result of a search. An empty list without a
    // search shows only the add button.
    if (empty && _searching) {
        auto* none = new QLabel(QStringLiteral("未找到匹配"), _widget);
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; padding: 40px 60px 10px 60px;")
                                .arg(palette::text3));
        _inner->addWidget(none);
    }
    _inner->addStretch();
    auto* add = new QPushButton(QStringLiteral("添加提示词"), _widget);
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 10px;"
                                      " font-size: 14px; color: %1; }"
                                      "QPushButton:hover { color: %2; }")
                           .arg(palette::text2, palette::text));
    connect(add, &QPushButton::clicked, this, &PromptList::add_requested);
    // With no cards, stretches above and below centre the add button vertically. After cards, the
    // earlier stretch pushes the button to the bottom of the column.
    if (empty) {
        _inner->addWidget(add, 0, Qt::AlignHCenter);
        _inner->addStretch();
    } else {
        _inner->addWidget(add);
    }
}

}  // namespace nimbrel
