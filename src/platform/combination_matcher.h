#pragma once

#include <functional>
#include <vector>

#include "platform/key.h"

namespace nimbrel::platform {

// Watches key presses and releases (canonical keys) for one combination. The callback runs on
// the feeding thread each time the combination becomes complete: when a key of the combination
// goes down while the others are held and no Ctrl, Alt or Shift outside the combination is
// held. Key repeat (more presses of a key already down) completes nothing, so holding the keys
// fires once. Fed by one thread at a time.
class CombinationMatcher {
public:
    CombinationMatcher(std::vector<Key> keys, std::function<void()> on_activate);

    void press(const Key& key);
    void release(const Key& key);

    const std::vector<Key>& keys() const { return keys_; }

private:
    bool is_down(const Key& key) const;

    std::vector<Key> keys_;
    std::function<void()> on_activate_;
    // Keys of the combination and modifiers that are down now; a handful at most.
    std::vector<Key> down_;
};

}  // namespace nimbrel::platform
