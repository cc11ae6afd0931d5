#include "panel/prompt_list.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>
#include <unordered_map>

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

QFrame* spacer_frame(int height, const char* background, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFixedHeight(height);
    frame->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(QLatin1String(background)));
    frame->show();  // at once rather than from the event loop: see _show_selection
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
    _area = make_list_area(this, _widget);
    layout->addWidget(_area);
    _card_feed = new CardFeed(
        _area, [this](const std::vector<std::string>& ids) { _append_cards(ids); },
        [this] { _finish_prompt_list(false); }, this);
}

void PromptList::_build_prompts(const PromptQuery& query, int min_viewport)
{
    clear_layout(_inner);
    _card_feed->stop();
    _cards.clear();
    _ids.clear();

    std::optional<std::string> category;
    if (query.category)
        category = query.category->toStdString();
    const std::vector<const Json*> found =
        _data.get_prompts(category, query.search.toStdString(), query.sort_by.toStdString());
    _show_use_count = Settings(_data.settings).show_use_count();
    _searching = !query.search.isEmpty();
    _selection.reset(static_cast<int>(found.size()));
    _ids.reserve(found.size());
    for (const Json* record : found)
        _ids.push_back(nimbrel::to_qstring(PromptRecord(*record).id()));

    if (found.empty()) {
        _finish_prompt_list(true);
        return;
    }
    // The first screen at once; the feed adds the next one right after the panel is laid out
    // and more as the list is scrolled.
    const int viewport = std::max(_area->viewport()->height(), min_viewport);
    const std::size_t made =
        std::min(found.size(), static_cast<std::size_t>(CardFeed::cards_per_screen(viewport)));
    for (std::size_t i = 0; i < made; ++i)
        _add_card(*found[i], i == 0);
    std::vector<std::string> ids;
    ids.reserve(found.size());
    for (const Json* record : found)
        ids.push_back(id_of(*record));
    _card_feed->start(std::move(ids), made);
}

void PromptList::_add_card(const Json& record, bool first)
{
    if (!first) {
        _inner->addWidget(spacer_frame(CARD_GAP, "transparent", _widget));
        _inner->addWidget(spacer_frame(CARD_RULE, palette::border, _widget));
        _inner->addWidget(spacer_frame(CARD_GAP, "transparent", _widget));
    }
    auto* card = new PromptItem(record, _show_use_count, _widget);
    connect(card, &PromptItem::use_requested, this, &PromptList::use_requested);
    connect(card, &PromptItem::preview_requested, this, &PromptList::preview_requested);
    connect(card, &PromptItem::preview_hide_requested, this, &PromptList::preview_hide_requested);
    connect(card, &PromptItem::edit_requested, this, &PromptList::edit_requested);
    card->setContextMenuPolicy(Qt::CustomContextMenu);
    const QString id = nimbrel::to_qstring(id_of(record));
    connect(card, &QWidget::customContextMenuRequested, this, [this, card, id](const QPoint& pos) {
        Q_EMIT context_menu_requested(id, card->mapToGlobal(pos));
    });
    _inner->addWidget(card);
    card->show();
    _cards.append(card);
}

void PromptList::_append_cards(const std::vector<std::string>& ids)
{
    std::unordered_map<std::string_view, const Json*> by_id;
    by_id.reserve(_data.prompts.size());
    for (const Json& record : _data.prompts) {
        const std::string_view id = PromptRecord(record).id();
        if (!id.empty())
            by_id.emplace(id, &record);
    }
    for (const std::string& id : ids) {
        const auto it = by_id.find(id);
        if (it != by_id.end())  // gone since the list was built: nothing to show
            _add_card(*it->second, false);
    }
}

void PromptList::move_selection(int step)
{
    const std::optional<int> before = _selection.current();
    _selection.move(step);
    if (before && *before < _cards.size())
        _cards[*before]->set_selected(false);
    _show_selection();
}

std::optional<QString> PromptList::chosen_id() const
{
    const std::optional<int> index = _selection.target();
    if (!index || *index >= static_cast<int>(_ids.size()))
        return std::nullopt;
    return _ids[static_cast<std::size_t>(*index)];
}

void PromptList::focus_cards()
{
    setFocus(Qt::TabFocusReason);
    if (!_selection.current())
        move_selection(+1);
}

void PromptList::_show_selection()
{
    const std::optional<int> index = _selection.current();
    if (!index)
        return;
    if (*index >= _cards.size())
        _card_feed->feed_to(static_cast<std::size_t>(*index) + 1);
    if (*index >= _cards.size())
        return;  // gone from the store since the list was built
    PromptItem* card = _cards[*index];
    card->set_selected(true);
    // Cards just made have no place yet: lay the list out before scrolling to one (the cards
    // are shown as they are made, so the layout counts them at once).
    _inner->activate();
    _widget->resize(_widget->width(), std::max(_widget->height(), _inner->sizeHint().height()));
    _area->ensureWidgetVisible(card, 0, LIST_MARGIN);
}

void PromptList::_finish_prompt_list(bool empty)
{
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
    if (empty) {
        _inner->addWidget(add, 0, Qt::AlignHCenter);
        _inner->addStretch();
    } else {
        _inner->addWidget(add);
    }
}

}  // namespace nimbrel
