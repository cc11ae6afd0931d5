#pragma once

#include <string>
#include <vector>

#include "base/exception_description.h"
#include "platform/key.h"

namespace nimbrel::platform {

// A combination string that cannot be read.
class CombinationError : public Error {
public:
    using Error::Error;
};

// Reads a combination string: tokens joined by "+", each a modifier ("<ctrl>", "<alt>",
// "<shift>"), a named key ("<space>", "<page_down>", "<f5>", ...), a single character, or one of
// the key names that key capture writes for keys without a character ("capslock", "print",
// ...). "+" itself is a key when it is the last token ("<ctrl>++"). Returns the keys in
// canonical form, in the order written. Throws CombinationError on anything else.
std::vector<Key> parse_combination(const std::string& text);

}  // namespace nimbrel::platform
