#pragma once

// The prompt list's vertical rhythm in one place: the card builders, the feed that fills the
// list as it is scrolled, and the tests all read these.
namespace nimbrel {

inline constexpr int CARD_HEIGHT = 110;
// Between two cards: a transparent gap, a 1 px rule in the border colour, another gap.
inline constexpr int CARD_GAP = 6;
inline constexpr int CARD_RULE = 1;
// The list's own margins and the spacing between all its items.
inline constexpr int LIST_MARGIN = 8;
inline constexpr int LIST_SPACING = 2;
// From the top of one card to the top of the next: the card, gap, rule and gap, and the list's
// spacing after each of those four items.
inline constexpr int CARD_PITCH = CARD_HEIGHT + 2 * CARD_GAP + CARD_RULE + 4 * LIST_SPACING;

}  // namespace nimbrel
