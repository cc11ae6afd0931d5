/*
 * Reads a combination string such as "<ctrl>+<shift>+k" into canonical keys. parse_combination
 * decodes the UTF-8 into code points and splits them on "+". token_key turns each token into a
 * key: a bracketed name, a bare name, or a single character. Every failure throws CombinationError
 * through refuse, quoting the whole text. After splitting, the text is rejected if a key appears
 * twice or more than one key is not a modifier.
 */
#include "platform/key_combination.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/utf8.h"

namespace nimbrel::platform {

namespace {

// Tokens in angle brackets: the modifiers and the named keys that key capture writes.
const std::pair<const char*, KeyName> BRACKETED[] = {
    {"ctrl", KeyName::ctrl},
    {"alt", KeyName::alt},
    {"shift", KeyName::shift},
    {"space", KeyName::space},
    {"enter", KeyName::enter},
    {"tab", KeyName::tab},
    {"esc", KeyName::esc},
    {"backspace", KeyName::backspace},
    {"delete", KeyName::delete_key},
    {"insert", KeyName::insert},
    {"home", KeyName::home},
    {"end", KeyName::end},
    {"page_up", KeyName::page_up},
    {"page_down", KeyName::page_down},
    {"up", KeyName::up},
    {"down", KeyName::down},
    {"left", KeyName::left},
    {"right", KeyName::right},
    {"f1", KeyName::f1},
    {"f2", KeyName::f2},
    {"f3", KeyName::f3},
    {"f4", KeyName::f4},
    {"f5", KeyName::f5},
    {"f6", KeyName::f6},
    {"f7", KeyName::f7},
    {"f8", KeyName::f8},
    {"f9", KeyName::f9},
    {"f10", KeyName::f10},
    {"f11", KeyName::f11},
    {"f12", KeyName::f12},
};

// Bare names: Qt's lower-cased names of keys that type no character and have no bracketed
// token. Shift+Tab reaches key capture as Qt's "Backtab".
const std::pair<const char*, KeyName> BARE[] = {
    {"capslock", KeyName::caps_lock},
    {"numlock", KeyName::num_lock},
    {"scrolllock", KeyName::scroll_lock},
    {"print", KeyName::print},
    {"pause", KeyName::pause},
    {"menu", KeyName::menu},
    {"backtab", KeyName::tab},
};

// A linear search with an exact, case-sensitive match. On a miss, out is left untouched and false
// is returned.
template <std::size_t N>
bool look_up(const std::pair<const char*, KeyName> (&table)[N], std::string_view name,
             KeyName& out)
{
    for (const auto& [text, key] : table) {
        if (name == text) {
            out = key;
            return true;
        }
    }
    return false;
}

[[noreturn]] void refuse(const std::string& text, const std::string& why)
{
    throw CombinationError("cannot read key combination '" + text + "': " + why);
}

// The token is re-encoded to UTF-8 so it can be compared with the tables and quoted in errors.
Key token_key(const std::string& text, const std::u32string& token)
{
    std::string name;
    for (const char32_t c : token)
        utf8_append(name, c);
    KeyName key;
    // Needs more than two code points, so "<>" is not taken as a bracketed name; it falls through
    // to the bare lookup and is refused. The front and back are single-byte ASCII, so dropping one
    // byte at each end of name strips exactly the brackets.
    if (token.size() > 2 && token.front() == '<' && token.back() == '>') {
        if (look_up(BRACKETED, std::string_view(name).substr(1, name.size() - 2), key))
            return Key::named(key);
        refuse(text, "unknown key " + name);
    }
    if (token.size() == 1) {
        if (token.front() == ' ')
            return Key::named(KeyName::space);
        // Control characters, DEL and U+FFFD are refused. Every other single character is
        // lower-cased by canonical_key, so "K" and "k" name the same key.
        if (token.front() < ' ' || token.front() == 0x7f || token.front() == 0xfffd)
            refuse(text, "not a key character");
        return canonical_key(Key::character(token.front()));
    }
    // Bare names match only in lower case, so "CapsLock" is refused.
    if (look_up(BARE, name, key))
        return Key::named(key);
    refuse(text, "unknown key " + name);
}

}  // namespace

std::vector<Key> parse_combination(const std::string& text)
{
    const std::u32string chars = utf8_decode(text);
    // chars[0] is read below without a size check.
    if (chars.empty())
        refuse(text, "empty");
    std::vector<Key> keys;
    std::size_t i = 0;
    while (true) {
        std::u32string token;
        // Trace of "<ctrl>++": the first token runs up to a "+", the joining "+" is skipped, and
        // this branch then takes the final "+" as a key. In "a++b", "b" follows the "+" key and is
        // refused below.
        if (chars[i] == '+') {
            // "+" is a key only as the last token: "+" alone, or after a joining "+".
            token.push_back('+');
            ++i;
        } else {
            while (i < chars.size() && chars[i] != '+')
                token.push_back(chars[i++]);
        }
        const Key key = token_key(text, token);
        // Compared after canonicalisation, so "A+a" counts as the same key twice.
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            refuse(text, "a key is named twice");
        keys.push_back(key);
        if (i == chars.size())
            break;
        if (chars[i] != '+')
            refuse(text, "keys must be joined by \"+\"");
        // "<ctrl>+" is refused here, while "+" alone parses as one key.
        if (++i == chars.size())
            refuse(text, "ends in a joining \"+\"");
    }
    // Any number of modifiers is allowed, but "<ctrl>+a+b" is refused.
    const auto plain = std::count_if(keys.begin(), keys.end(),
                                     [](const Key& k) { return !is_modifier(k); });
    if (plain > 1)
        refuse(text, "more than one key besides the modifiers");
    return keys;
}

}  // namespace nimbrel::platform
