#pragma once

#include <QObject>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QScrollArea;
class QTimer;

namespace nimbrel {

// Fills the prompt list as it is scrolled, so that a rebuild of a library of thousands costs
// about what one of a hundred does: the caller makes the cards of the first screens at once, and
// the feed asks for the next batch whenever the list shows less than a screen beyond what is
// visible. The prompts are remembered by id, because the store's records may move meanwhile.
class CardFeed : public QObject {
    Q_OBJECT
public:
    using Append = std::function<void(const std::vector<std::string>& ids)>;
    using Finish = std::function<void()>;

    // `append` adds the cards of the given ids at the end of the list; `finish` adds what
    // follows the last card.
    CardFeed(QScrollArea* area, Append append, Finish finish, QObject* parent = nullptr);

    // How many cards cover a viewport of the given height.
    static int cards_per_screen(int viewport_height);

    // Starts a new list of `ids`, whose first `made` already have their cards. Calls `finish`
    // at once when that is all of them.
    void start(std::vector<std::string> ids, std::size_t made);
    // Forgets the current list without finishing it.
    void stop();
    std::size_t remaining() const { return _ids.size() - _next; }

    // Adds one batch if the visible end of the list is near the last card made.
    void fill();
    // Makes the cards of the first `count` ids at once (for a card the keyboard goes to).
    void feed_to(std::size_t count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _schedule_fill();
    // Makes the cards of the next `count` ids, and finishes the list after the last.
    void _append_next(std::size_t count);

    QScrollArea* _area;
    Append _append;
    Finish _finish;
    std::vector<std::string> _ids;
    std::size_t _next = 0;
    // Coalesces the scroll and layout changes into one check after they have been handled, so
    // that cards are never added from inside a layout pass.
    QTimer* _check = nullptr;
};

}  // namespace nimbrel
