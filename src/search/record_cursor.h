#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "json/json.h"

namespace nimbrel {

// A place in the name (field 0) or the content (field 1) of one prompt record, looked up through
// the record each time a search needs it (the index that gives the places holds no pointer
// into the records). A record's text lies several dependent loads away: its member list, the
// member, the member's string, the string's bytes; fetch() starts them a step at a time, so
// that a search may ask for them some records before it reads them.
class RecordCursor {
public:
    static constexpr int FETCH_STEPS = 4;

    RecordCursor() = default;
    explicit RecordCursor(const OrderedJson& record) : _record(&record) {}

    // Puts the cursor at byte `at` of field `field`, the start of a run that begins at `key`
    // in the index's keys.
    void start_run(std::size_t key, std::size_t field, std::size_t at);
    // Starts the next load of the field's text from the byte of the cursor, the last step
    // looking the text up.
    void fetch();
    // Looks the field's text up, unless done.
    void enter_run();

    bool fetched() const { return _steps >= FETCH_STEPS; }
    bool in_run() const { return _in_run; }
    std::size_t key() const { return _key; }
    std::size_t at() const { return _at; }
    std::string_view text() const { return _text; }
    // Moves to the next character of the text, keeping in step with the keys; false when the
    // text ends before.
    bool step();

private:
    const std::string* _field(std::size_t f);

    const OrderedJson* _record = nullptr;
    const std::string* _fields[2] = {};
    bool _looked_up[2] = {};
    int _steps = 0;
    std::size_t _key = 0;
    std::size_t _run_field = 0;
    std::size_t _at = 0;
    std::string_view _text;  // the field, once in the run
    bool _in_run = false;
};

}  // namespace nimbrel
