#pragma once

#include <QFrame>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "panel/card_selection.h"

class DataManager;
class PromptItem;
class QScrollArea;
class QVBoxLayout;

namespace nimbrel {

class CardFeed;

// What the list shows: the store's query.
struct PromptQuery {
    std::optional<QString> category;  // no value: all
    QString search;
    QString sort_by;
};

// The panel's right-hand side: one card per prompt that the query selects, separated by rules,
// then the "添加提示词" button; a note when a search finds nothing. The list has its full height
// from the start, but cards are made as their places come into view (CardFeed). The cards' requests are passed on as signals.
class PromptList : public QFrame {
    Q_OBJECT
public:
    explicit PromptList(DataManager& data, QWidget* parent = nullptr);

    QScrollArea* prompt_area() const { return _area; }
    QWidget* prompt_widget() const { return _widget; }
    QVBoxLayout* prompt_inner() const { return _inner; }

    // Empties the list and fills it anew for `query`. The first screen of cards is made at
    // once, for a viewport at least `min_viewport` high (the list may not be laid out yet).
    void _build_prompts(const PromptQuery& query, int min_viewport);

    // The keyboard's selection: moves it by `step` (+1 down, -1 up), marks the card and scrolls
    // the list to it (making its card if the feed has not yet).
    void move_selection(int step);
    // The index of the selected card, if any (a rebuild clears it).
    std::optional<int> selected_index() const { return _selection.current(); }
    // The prompt Enter uses: the selected card's, else the first card's; none when empty.
    std::optional<QString> chosen_id() const;
    // Gives the list the keyboard focus, selecting the first card if none is.
    void focus_cards();

Q_SIGNALS:
    void use_requested(const QString& id);
    void preview_requested(const QString& id);
    void preview_hide_requested();
    void edit_requested(const QString& id);
    void context_menu_requested(const QString& id, const QPoint& global_pos);
    void add_requested();

private:
    using Json = nlohmann::ordered_json;
    // Inserts the card of the prompt at `place` (with the rule before it unless it is the first)
    // at `index` of the list's layout and passes its signals on; returns the items inserted.
    int _insert_card(std::size_t place, bool first, int index);
    // The store's record of the prompt at `place`, or nullptr when it is gone.
    const Json* _record_at(std::size_t place);
    // Adds what follows the cards: the stretch and the "添加提示词" button (centred when empty).
    void _finish_prompt_list(bool empty);
    // Marks the selected card and scrolls it into view.
    void _show_selection();

    DataManager& _data;
    QScrollArea* _area = nullptr;
    QWidget* _widget = nullptr;
    QVBoxLayout* _inner = nullptr;
    CardFeed* _card_feed = nullptr;
    bool _show_use_count = true;
    bool _templates = true;
    bool _searching = false;
    // Every prompt the query found, in list order: its id, where its record was in the store's
    // list when last looked up, and its card once it is made.
    std::vector<std::string> _ids;
    std::vector<std::size_t> _positions;
    std::vector<PromptItem*> _cards;
    CardSelection _selection;
};

}  // namespace nimbrel
