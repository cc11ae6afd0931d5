#include "platform/lower_case.h"

#include <windows.h>

namespace nimbrel::platform {

char32_t lower_case(char32_t c)
{
    wchar_t in[2];
    int n = 1;
    if (c >= 0x10000 && c <= 0x10FFFF) {
        in[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        in[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        n = 2;
    } else if (c < 0x10000 && (c < 0xD800 || c > 0xDFFF)) {
        in[0] = static_cast<wchar_t>(c);
    } else {
        return c;
    }
    wchar_t out[4];
    // The invariant locale: the same mapping whatever the user's language (no Turkish dotless i).
    const int m = LCMapStringEx(L"", LCMAP_LOWERCASE, in, n, out, 4, nullptr, nullptr, 0);
    if (m == 1 && n == 1)
        return out[0];
    if (m == 2 && n == 2 && out[0] >= 0xD800 && out[0] < 0xDC00)
        return 0x10000 + ((char32_t(out[0]) - 0xD800) << 10) + (char32_t(out[1]) - 0xDC00);
    return c;
}

}  // namespace nimbrel::platform
