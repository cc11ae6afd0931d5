#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The JSON writer stores its bytes through a pointer into the string rather than appending piece
// by piece: room is made ahead in larger steps (the string's size runs ahead of the text), and the
// string is cut back to the text written when the cursor goes.
namespace nimbrel {

class JsonCursor {
public:
    explicit JsonCursor(std::string& out)
        : _out(out), at(out.data() + out.size()), end(at)
    {
    }
    ~JsonCursor() { _out.resize(written()); }  // only ever shortens: cannot throw
    JsonCursor(const JsonCursor&) = delete;
    JsonCursor& operator=(const JsonCursor&) = delete;

    // Makes sure that at least `n` bytes from `at` on are the string's own.
    void need(std::size_t n)
    {
        if (static_cast<std::size_t>(end - at) < n)
            grow(n);
    }
    std::size_t written() const { return static_cast<std::size_t>(at - _out.data()); }

private:
    std::string& _out;  // first, so that it is set before the pointers into it

public:
    char* at;   // where the next byte goes
    char* end;  // the end of the room made so far: the string's end

private:
    // Room is made a step further than asked, so that the zero bytes that resize puts in (written
    // over at once, while still in the cache) are paid for a few times per object, not per value.
    static constexpr std::size_t STEP = 1024;

    void grow(std::size_t n)
    {
        const std::size_t used = written();
        _out.resize(used + n + STEP);
        at = _out.data() + used;
        end = _out.data() + _out.size();
    }
};

// Writes a quoted, escaped string as append_json_string does.
void write_json_string(JsonCursor& cursor, std::string_view text);

}  // namespace nimbrel
