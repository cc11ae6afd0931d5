#pragma once

namespace nimbrel::platform {

// The simple Unicode lower-case mapping of one code point; the code point itself when it has
// none. Defined by the system's backend.
char32_t lower_case(char32_t c);

}  // namespace nimbrel::platform
