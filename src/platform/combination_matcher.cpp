/*
 * Tracks which keys of one combination and which Ctrl, Alt or Shift keys are held, and runs the
 * callback when a press completes the combination. The constructor turns the combination into
 * canonical keys, so press and release must also get canonical keys or nothing will compare equal.
 * down_ is a small vector that is searched linearly.
 */
#include "platform/combination_matcher.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace nimbrel::platform {

namespace {

bool contains(const std::vector<Key>& keys, const Key& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

CombinationMatcher::CombinationMatcher(std::vector<Key> keys, std::function<void()> on_activate)
    : keys_(std::move(keys)), on_activate_(std::move(on_activate))
{
    if (keys_.empty())
        throw std::invalid_argument("a key combination needs at least one key");
    for (Key& key : keys_)
        key = canonical_key(key);
    down_.reserve(keys_.size() + 3);
}

bool CombinationMatcher::is_down(const Key& key) const
{
    return contains(down_, key);
}

void CombinationMatcher::press(const Key& key)
{
    const bool mine = contains(keys_, key);
    // Keys outside the combination that are not modifiers are ignored. A key already down returns
    // early, so key repeat neither adds it twice nor fires.
    if (!(mine || is_modifier(key)) || is_down(key))
        return;
    down_.push_back(key);
    // A foreign modifier is recorded only so extra_modifier sees it. With keys {ctrl, k}, the
    // presses shift, ctrl, k complete the set but do not fire.
    if (!mine)
        return;
    const bool complete = std::all_of(keys_.begin(), keys_.end(),
                                      [this](const Key& k) { return is_down(k); });
    const bool extra_modifier = std::any_of(down_.begin(), down_.end(),
                                            [this](const Key& k) { return !contains(keys_, k); });
    if (complete && !extra_modifier)
        on_activate_();
}

void CombinationMatcher::release(const Key& key)
{
    // Releasing a key that is not in down_ removes nothing.
    down_.erase(std::remove(down_.begin(), down_.end(), key), down_.end());
}

}  // namespace nimbrel::platform
