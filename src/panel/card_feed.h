#pragma once

#include <QObject>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace nimbrel {

// Keeps a long prompt list cheap and whole: the list is laid out at its full height from the
// start (every card's place is known from the card rhythm), but a card is made only when its
// place comes into view; the places of cards not yet made are held by spacers. So the scroll
// bar always spans the whole list, a drag anywhere shows the cards there at once, and a rebuild
// of thousands of prompts costs about what one of a screenful does.
class CardFeed : public QObject {
    Q_OBJECT
public:
    // Inserts the card at `place` of the list (with the rule before it unless `first`) into the
    // list's layout at `index`, always the height of one place of the card rhythm; returns how
    // many layout items it inserted.
    using MakeCard = std::function<int(std::size_t place, bool first, int index)>;

    CardFeed(QScrollArea* area, QVBoxLayout* inner, MakeCard make, QObject* parent = nullptr);

    // How many cards cover a viewport of the given height.
    static int cards_per_screen(int viewport_height);

    // Starts a new list of `count` cards in the emptied layout: makes the first `made` (at least
    // one) and holds the places of the rest. The caller adds what follows the cards.
    void start(std::size_t count, std::size_t made);
    // Forgets the current list (its layout is being emptied).
    void stop();
    std::size_t remaining() const { return _count - _made_count; }

    // Makes the cards whose places are in view or within a screen of it.
    void fill();
    // Makes the card at `place` now, wherever it is (the keyboard's selection goes there).
    void make(std::size_t place);
    // Makes the first `count` cards at once (for a card the keyboard goes to).
    void feed_to(std::size_t count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A run of places in the layout: made cards, or one spacer holding places [from, to).
    struct Run {
        std::size_t from;
        std::size_t to;
        bool made;
        int items;  // layout items it takes
    };
    void _make(std::size_t place);
    void _schedule_fill();
    // Makes the next `count` cards, and finishes the list after the last.
    void _append_next(std::size_t count);

    QScrollArea* _area;
    QVBoxLayout* _inner;
    MakeCard _make_card;
    std::size_t _count = 0;
    std::vector<Run> _runs;
    std::size_t _made_count = 0;
    // Layout changes (a resize, a new range) are checked once after they have been handled, so
    // that cards are never added from inside a layout pass.
    QTimer* _check = nullptr;
};

}  // namespace nimbrel
