#include "search/pinyin_index.h"

#include <algorithm>

#include "base/utf8.h"
#include "json/json_members.h"
#include "search/byte_scan.h"
#include "search/pinyin_keys.h"
#include "search/pinyin_table.h"
#include "search/record_cursor.h"

namespace nimbrel {

using namespace pinyin_keys;

namespace {

constexpr std::size_t NONE = std::string::npos;
// Longer searches are no pinyin any user types; the cap bounds the tries at one place.
constexpr std::size_t MAX_UNITS = 48;

// The table writes ü as "v" (lv, nve), as input methods type it; a search may write it "u".
bool letter_fits(char typed, char reading)
{
    return typed == reading || (reading == 'v' && typed == 'u');
}

// Whether the letters of `units` from the start are the beginning of some syllable.
template <typename Units>
bool begins_a_syllable(const Units& units, std::size_t count)
{
    for (std::size_t s = 0; s < pinyin::syllable_count(); ++s) {
        const std::string_view syllable = pinyin::syllable(static_cast<std::uint16_t>(s));
        std::size_t k = 0;
        while (k < count && k < syllable.size() && units[k].letter && letter_fits(units[k].letter, syllable[k]))
            ++k;
        if (k == count)
            return true;
    }
    return false;
}

}  // namespace

bool PinyinIndex::parse(std::string_view lower_needle, std::vector<Unit>& units)
{
    units.clear();
    bool latin = false;
    bool usable = true;
    for (std::size_t at = 0, length = 0; at < lower_needle.size(); at += length) {
        const char32_t c = code_point_at(lower_needle, at, length);
        if (c == ' ' || c == '\t')
            continue;
        Unit unit;
        if (is_ascii_alnum(c)) {
            unit.letter = static_cast<char>(c);
            latin = latin || (c >= 'a' && c <= 'z');
        } else if ((unit.char_id = pinyin::char_id(c)) == 0) {
            usable = false;
        }
        units.push_back(unit);
    }
    return usable && latin && units.size() <= MAX_UNITS;
}

void PinyinIndex::reset()
{
    _built = false;
    std::string().swap(_keys);
    std::vector<std::size_t>().swap(_starts);
    std::vector<Pairs>().swap(_pairs);
    _memo.reset(0);
}

bool PinyinIndex::read_char(std::string_view text, std::size_t at, Unit& unit, std::size_t& length)
{
    char32_t c = code_point_at(text, at, length);
    if (c >= 'A' && c <= 'Z')
        c += 'a' - 'A';
    unit.letter = is_ascii_alnum(c) ? static_cast<char>(c) : 0;
    unit.char_id = unit.letter ? 0 : pinyin::char_id(c);
    return unit.letter != 0 || unit.char_id != 0;
}

void PinyinIndex::_record_keys(const OrderedJson& record)
{
    _scratch_keys.clear();
    _scratch_pairs.fill(0);
    // A match lies within one run of letters, digits and Chinese characters and spells at least
    // one Chinese character, so only the runs with one are kept, each after its header; a run
    // of Latin letters alone is found by the plain search or not at all.
    const std::string_view fields[2] = {string_member(record, "name"), string_member(record, "content")};
    for (std::size_t f = 0; f < 2; ++f) {
        const std::string_view field = fields[f];
        std::size_t at = 0;
        while (at < field.size()) {
            Unit c;
            std::size_t length = 0;
            if (!read_char(field, at, c, length)) {
                at += length;
                continue;
            }
            const std::size_t header = _scratch_keys.size();
            append_header(_scratch_keys, f, at);
            const std::size_t first = _scratch_keys.size();
            _scratch_ids.clear();
            bool chinese = false;
            do {
                _scratch_keys += c.char_id != 0 ? han_key(c.char_id) : c.letter;
                _scratch_ids.push_back(c.char_id);
                chinese = chinese || c.char_id != 0;
                at += length;
            } while (at < field.size() && read_char(field, at, c, length));
            if (!chinese) {
                _scratch_keys.resize(header);
                continue;
            }
            // The pairs of neighbouring characters of the run.
            std::uint32_t before = 0;  // the first letters the previous character can take
            for (std::size_t i = 0; i < _scratch_ids.size(); ++i) {
                const std::uint32_t letters = _scratch_ids[i] != 0 ? cached_initials(_scratch_ids[i])
                                                                   : letter_bit(_scratch_keys[first + i]);
                for (std::uint32_t rest = before; rest != 0; rest &= rest - 1)
                    _scratch_pairs[static_cast<std::size_t>(__builtin_ctz(rest))] |= letters;
                before = letters;
            }
        }
    }
    _scratch_keys += BARRIER;
}

void PinyinIndex::_ensure(const std::vector<OrderedJson>& records)
{
    if (_built)
        return;
    _keys.clear();
    _starts.clear();
    _pairs.clear();
    _starts.reserve(records.size() + 1);
    _pairs.reserve(records.size());
    for (const OrderedJson& record : records) {
        _starts.push_back(_keys.size());
        _record_keys(record);
        _pairs.push_back(_scratch_pairs);
        _keys += _scratch_keys;
    }
    _starts.push_back(_keys.size());
    // Padding after the last record, so that the scan may read a few keys beyond any start.
    _keys.append(4, BARRIER);
    // Grown step by step, the keys would keep up to as much again spare.
    _keys.shrink_to_fit();
    _memo.reset(records.size());
    _built = true;
}

void PinyinIndex::_splice(std::size_t at, std::size_t old_size)
{
    _keys.replace(_starts[at], old_size, _scratch_keys);
    const std::ptrdiff_t delta =
        static_cast<std::ptrdiff_t>(_scratch_keys.size()) - static_cast<std::ptrdiff_t>(old_size);
    for (std::size_t i = at + 1; i < _starts.size(); ++i)
        _starts[i] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(_starts[i]) + delta);
}

void PinyinIndex::inserted(const std::vector<OrderedJson>& records, std::size_t at)
{
    if (!_built)
        return;
    _starts.insert(_starts.begin() + static_cast<std::ptrdiff_t>(at), _starts[at]);
    _record_keys(records[at]);
    _splice(at, 0);
    _pairs.insert(_pairs.begin() + static_cast<std::ptrdiff_t>(at), _scratch_pairs);
    _memo.inserted(at);
}

void PinyinIndex::changed(const std::vector<OrderedJson>& records, std::size_t at)
{
    if (!_built)
        return;
    _record_keys(records[at]);
    _splice(at, _starts[at + 1] - _starts[at]);
    _pairs[at] = _scratch_pairs;
    _memo.changed(at);
}

void PinyinIndex::erased(std::size_t at)
{
    if (!_built)
        return;
    _scratch_keys.clear();
    _splice(at, _starts[at + 1] - _starts[at]);
    _starts.erase(_starts.begin() + static_cast<std::ptrdiff_t>(at));
    _pairs.erase(_pairs.begin() + static_cast<std::ptrdiff_t>(at));
    _memo.erased(at);
}

bool PinyinIndex::_read(RecordCursor& cursor, std::size_t first, std::size_t key, std::size_t count)
{
    // From the character read last when the key is further in its run, else from the start of
    // the key's run.
    bool same_run = cursor.in_run() && cursor.key() <= key;
    for (std::size_t k = cursor.key() + 1; same_run && k <= key; ++k)
        same_run = !is_header(_keys[k]);
    if (!same_run) {
        std::size_t begin = 0;
        const std::size_t header = run_header(_keys, first, key, begin);
        cursor.start_run(begin, header & 1, header >> 1);
    }
    cursor.enter_run();
    while (cursor.key() < key)
        if (!cursor.step())
            return false;  // the text no longer holds the run the keys tell of
    _window.clear();
    const std::string_view text = cursor.text();
    Unit c;
    std::size_t length = 0;
    for (std::size_t at = cursor.at(); _window.size() < count && at < text.size() && read_char(text, at, c, length);
         at += length)
        _window.push_back(c);
    return !_window.empty();
}

bool PinyinIndex::match_at(const Unit* text, std::size_t size, const std::vector<Unit>& query,
                           std::size_t q, bool spelled)
{
    if (q == query.size())
        return spelled;
    if (size == 0)
        return false;
    const Unit& unit = query[q];
    const pinyin::CharId id = text->char_id;
    if (id == 0)
        return unit.letter != 0 && text->letter == unit.letter && match_at(text + 1, size - 1, query, q + 1, spelled);
    if (unit.char_id != 0)
        return unit.char_id == id && match_at(text + 1, size - 1, query, q + 1, spelled);
    // The character takes the next letters of the search as a prefix of one of its readings.
    const pinyin::Readings readings = pinyin::readings(id);
    for (const std::uint16_t* it = readings.begin; it != readings.end; ++it) {
        const std::string_view syllable = pinyin::syllable(*it);
        for (std::size_t k = 0; k < syllable.size() && q + k < query.size() &&
                                letter_fits(query[q + k].letter, syllable[k]);) {
            ++k;
            if (match_at(text + 1, size - 1, query, q + k, true))
                return true;
        }
    }
    return false;
}

std::size_t PinyinIndex::_next_start(std::size_t at, std::size_t end, const Starts& starts) const
{
    // A record ends in BARRIER, so a start is never its last key and the key after it is read
    // within the record. The keys tested after that may lie beyond the record (in the padding
    // after the last one), where they do not matter: the search allows any key wherever a match
    // may already have ended.
    if (at + 2 > end)
        return NONE;
    const char* const base = _keys.data();
    const char* const last = base + end - 2;
    for (const char* p = base + at; (p = find_run(p, last, starts.keys, starts.key_count)) != nullptr; ++p)
        if (starts.next[static_cast<unsigned char>(p[1])])
            return static_cast<std::size_t>(p - base);
    return NONE;
}

bool PinyinIndex::_fits(const Unit* text, std::size_t size, std::size_t at, const Starts& starts) const
{
    // A character with readings that start differently must have one that fits.
    if ((_keys[at] == MULTI && (cached_initials(text[0].char_id) & starts.first_letters) == 0)
        || (_keys[at + 1] == MULTI && size > 1 && (cached_initials(text[1].char_id) & starts.second_letters) == 0))
        return false;
    return match_at(text, size, *starts.query, 0, false);
}

int PinyinIndex::_recall(std::size_t record, std::size_t at, const Starts& starts) const
{
    const std::uint16_t* ids = nullptr;
    const int size = _memo.recall(record, at - _starts[record], starts.count, ids);
    if (size <= 0)
        return size;
    Unit text[PinyinMemo::CHARS];
    for (int k = 0; k < size; ++k) {
        text[k].char_id = ids[k];
        text[k].letter = ids[k] != 0 ? 0 : _keys[at + static_cast<std::size_t>(k)];
    }
    return _fits(text, static_cast<std::size_t>(size), at, starts) ? 1 : 0;
}

bool PinyinIndex::_scan(std::size_t record, RecordCursor& cursor, std::size_t at, bool remember, const Starts& starts)
{
    const std::size_t from = _starts[record];
    for (; at != NONE; at = _next_start(at + 1, _starts[record + 1], starts)) {
        if (!_read(cursor, from, at, starts.count))
            continue;
        if (remember) {
            std::uint16_t ids[PinyinMemo::CHARS];
            const std::size_t kept = std::min(_window.size(), PinyinMemo::CHARS);
            for (std::size_t k = 0; k < kept; ++k)
                ids[k] = _window[k].char_id;
            _memo.remember(record, at - from, ids, _window.size(), _window.size() < starts.count);
            remember = false;
        }
        if (_fits(_window.data(), _window.size(), at, starts))
            return true;
    }
    return false;
}

void PinyinIndex::start_keys(const std::vector<Unit>& query, Starts& starts)
{
    // reach[o]: a character of the match can begin at unit o of the search.
    const std::size_t size = query.size();
    std::vector<char> reach(size + 1, 0);
    reach[0] = 1;
    starts.key_count = 0;
    while (starts.key_count < 4 && !reach[size]) {
        ByteChoice& keys = starts.keys[starts.key_count++];
        keys = ByteChoice();
        bool fits = keys.add(static_cast<unsigned char>(MULTI));
        std::vector<char> next(size + 1, 0);
        for (std::size_t o = 0; o < size; ++o) {
            if (!reach[o])
                continue;
            const Unit& unit = query[o];
            fits = fits && keys.add(static_cast<unsigned char>(unit.letter ? unit.letter : han_key(unit.char_id)));
            // The character is the unit itself, or it spells the next letters as a prefix of a reading.
            next[o + 1] = 1;
            for (std::size_t k = 2; unit.letter && o + k <= size && begins_a_syllable(query.data() + o, k); ++k)
                next[o + k] = 1;
        }
        if (!fits)
            keys = ByteChoice();  // any key
        reach.swap(next);
    }
    // The vector scan needs two keys; where the search may end after one, the second is any.
    if (starts.key_count < 2) {
        starts.keys[1] = ByteChoice();
        starts.key_count = 2;
    }
}

std::uint32_t PinyinIndex::second_letters(const std::vector<Unit>& query)
{
    // Only a search that starts with a Latin letter and cannot end within its first character
    // is filtered; the others scan every record.
    if (!letter_bit(query.front().letter) || begins_a_syllable(query, query.size()))
        return ALL_LETTERS;
    std::uint32_t letters = 0;
    for (std::size_t k = 1; k < query.size() && (k == 1 || begins_a_syllable(query, k)); ++k) {
        const Unit& next = query[k];
        const std::uint32_t bit = next.char_id ? initials(next.char_id) : letter_bit(next.letter);
        if (bit == 0)
            return ALL_LETTERS;  // a digit
        letters |= bit;
    }
    return letters;
}

std::vector<char> PinyinIndex::matches(const std::vector<OrderedJson>& records,
                                       std::string_view lower_needle, const std::vector<char>& skip)
{
    std::vector<char> found(records.size(), 0);
    std::vector<Unit> query;
    if (!parse(lower_needle, query))
        return found;
    _ensure(records);
    // A match starts on a character whose key is the search's first letter, or on one whose
    // readings start with different letters; the next character's key must fit the search too.
    const char first = query.front().letter ? query.front().letter : han_key(query.front().char_id);
    const std::uint32_t second = second_letters(query);
    const std::size_t first_row = static_cast<std::size_t>(first - 'a');
    Starts starts;
    starts.query = &query;
    // A match spans no more characters than the search has units; the filters read two.
    starts.count = std::max<std::size_t>(query.size(), 2);
    start_keys(query, starts);
    if (letter_bit(query.front().letter) != 0) {
        starts.first_letters = letter_bit(query.front().letter);
        starts.second_letters = second;
    }
    for (std::size_t c = 0; c < starts.next.size(); ++c)
        starts.next[c] = second == ALL_LETTERS || c == static_cast<unsigned char>(MULTI) ||
                         (letter_bit(static_cast<char>(c)) & second) != 0;
    // The keys alone tell where in each record a match may start, and for a search of Latin
    // letters and digits alone, often that one starts there: characters whose keys are those
    // letters spell the search in pinyin, as one of them must be a Chinese character (the
    // record does not contain the search itself). Only the other records are read. A record's
    // text is several dependent loads away (its member list, the member, the member's string,
    // the string's bytes): each time a record to read is found, the ones found before it take
    // one step of those loads, so that they are done when each is read, some records later.
    const bool literal = skip.size() == records.size() && lower_needle.size() == query.size()
                         && std::all_of(query.begin(), query.end(), [](const Unit& unit) { return unit.letter != 0; });
    struct Slot {
        std::size_t record = 0;
        std::size_t key = 0;  // the first place a match may start
        bool first = false;  // the record's first such place
        RecordCursor cursor;
    };
    constexpr std::size_t STEP = 4;  // records found between two steps of one record's fetch
    constexpr std::size_t AHEAD = RecordCursor::FETCH_STEPS * STEP;  // records found before the one read
    std::array<Slot, 2 * AHEAD> slots;
    std::size_t next = 0;  // the next record to look at
    std::size_t to_read = 0;  // the records found to be read so far
    const auto find_next = [&]() -> bool {
        for (; next < records.size(); ++next) {
            const std::size_t i = next;
            if (i < skip.size() && skip[i])
                continue;
            if (second != ALL_LETTERS && (_pairs[i][first_row] & second) == 0)
                continue;
            std::size_t at = _next_start(_starts[i], _starts[i + 1], starts);
            if (at == NONE)
                continue;
            if (literal && _starts[i + 1] - at > query.size()
                && _keys.compare(at, lower_needle.size(), lower_needle) == 0) {
                found[i] = 1;
                continue;
            }
            const int known = _recall(i, at, starts);
            if (known == 1) {
                found[i] = 1;
                continue;
            }
            if (known == 0 && (at = _next_start(at + 1, _starts[i + 1], starts)) == NONE)
                continue;
            Slot& slot = slots[to_read % slots.size()];
            slot.record = i;
            slot.key = at;
            slot.first = known < 0;
            slot.cursor = RecordCursor(records[i]);
            std::size_t run = 0;
            const std::size_t header = run_header(_keys, _starts[i], at, run);
            slot.cursor.start_run(run, header & 1, header >> 1);
            ++to_read;
            ++next;
            for (std::size_t back = 0; back < RecordCursor::FETCH_STEPS && back * STEP < to_read; ++back)
                slots[(to_read - 1 - back * STEP) % slots.size()].cursor.fetch();
            return true;
        }
        return false;
    };
    for (std::size_t read = 0;; ++read) {
        while (to_read <= read + AHEAD && find_next()) {
        }
        if (read == to_read)
            break;
        Slot& slot = slots[read % slots.size()];
        while (!slot.cursor.fetched())
            slot.cursor.fetch();
        found[slot.record] = _scan(slot.record, slot.cursor, slot.key, slot.first, starts);
    }
    return found;
}

}  // namespace nimbrel
