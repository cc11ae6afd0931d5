#include "library/pinyin_index.h"

#include <cstring>

#include "base/utf8.h"
#include "library/byte_scan.h"
#include "library/pinyin_table.h"
#include "library/prompt_record.h"

namespace nimbrel {

namespace {

constexpr char BARRIER = '\x01';
constexpr char MULTI = '*';
// Longer searches are no pinyin any user types; the cap bounds the tries at one place.
constexpr std::size_t MAX_UNITS = 48;

bool is_ascii_alnum(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The table writes ü as "v" (lv, nve), as input methods type it; a search may write it "u".
bool letter_fits(char typed, char reading)
{
    return typed == reading || (reading == 'v' && typed == 'u');
}

// The key byte of a character with pinyin: the first letter of its readings, MULTI when they
// start differently.
char han_key(pinyin::CharId id)
{
    const pinyin::Readings readings = pinyin::readings(id);
    const char first = pinyin::syllable(*readings.begin).front();
    for (const std::uint16_t* it = readings.begin + 1; it != readings.end; ++it)
        if (pinyin::syllable(*it).front() != first)
            return MULTI;
    return first;
}

std::uint32_t letter_bit(char letter)
{
    return letter >= 'a' && letter <= 'z' ? 1u << (letter - 'a') : 0u;
}

// The first letters of a character's readings, one bit per letter.
std::uint32_t initials(pinyin::CharId id)
{
    std::uint32_t mask = 0;
    const pinyin::Readings readings = pinyin::readings(id);
    for (const std::uint16_t* it = readings.begin; it != readings.end; ++it)
        mask |= letter_bit(pinyin::syllable(*it).front());
    return mask;
}

// initials() of every character, made once.
std::uint32_t cached_initials(pinyin::CharId id)
{
    static const std::vector<std::uint32_t> table = [] {
        std::vector<std::uint32_t> masks(pinyin_data::CHAR_COUNT + 1, 0);
        for (std::size_t i = 1; i < masks.size(); ++i)
            masks[i] = initials(static_cast<pinyin::CharId>(i));
        return masks;
    }();
    return table[id];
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

template <typename Visit>
void for_each_code_point(std::string_view text, Visit visit)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 0;
        const char32_t c = decode_utf8(text, at, length);
        visit(c);
        at += length == 0 ? 1 : length;
    }
}

}  // namespace

bool PinyinIndex::parse(std::string_view lower_needle, std::vector<Unit>& units)
{
    units.clear();
    bool latin = false;
    bool usable = true;
    for_each_code_point(lower_needle, [&](char32_t c) {
        if (c == ' ' || c == '\t')
            return;
        Unit unit;
        if (is_ascii_alnum(c)) {
            unit.letter = static_cast<char>(c);
            latin = latin || (c >= 'a' && c <= 'z');
        } else if ((unit.char_id = pinyin::char_id(c)) == 0) {
            usable = false;
        }
        units.push_back(unit);
    });
    return usable && latin && units.size() <= MAX_UNITS;
}

bool PinyinIndex::is_pinyin_search(std::string_view lower_needle)
{
    std::vector<Unit> units;
    return parse(lower_needle, units);
}

void PinyinIndex::reset()
{
    _built = false;
    std::string().swap(_keys);
    std::vector<std::uint16_t>().swap(_ids);
    std::vector<std::size_t>().swap(_starts);
    std::vector<Pairs>().swap(_pairs);
}

void PinyinIndex::_record_keys(const OrderedJson& record)
{
    _scratch_keys.clear();
    _scratch_ids.clear();
    _scratch_pairs.fill(0);
    const PromptRecord view(record);
    // A match lies within one run of letters, digits and Chinese characters and spells at least
    // one Chinese character, so only the runs with one are kept, each followed by BARRIER; a run
    // of Latin letters alone is found by the plain search or not at all.
    for (const std::string_view field : {view.name(), view.content()}) {
        std::size_t run = _scratch_keys.size();  // where the current run began in the keys
        bool chinese = false;
        const auto end_run = [this, &run, &chinese] {
            if (chinese) {
                _scratch_keys += BARRIER;
                _scratch_ids.push_back(0);
            } else {
                _scratch_keys.resize(run);
                _scratch_ids.resize(run);
            }
            run = _scratch_keys.size();
            chinese = false;
        };
        for_each_code_point(field, [this, &end_run, &chinese](char32_t c) {
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
            pinyin::CharId id = 0;
            if (is_ascii_alnum(c)) {
                _scratch_keys += static_cast<char>(c);
            } else if ((id = pinyin::char_id(c)) != 0) {
                _scratch_keys += han_key(id);
                chinese = true;
            } else {
                end_run();
                return;
            }
            _scratch_ids.push_back(id);
        });
        end_run();
    }
    // The pairs of neighbouring characters, over the kept runs.
    std::uint32_t before = 0;  // the first letters the previous character can take
    for (std::size_t i = 0; i < _scratch_keys.size(); ++i) {
        const std::uint32_t letters = _scratch_ids[i] != 0 ? cached_initials(_scratch_ids[i])
                                                           : letter_bit(_scratch_keys[i]);
        for (std::uint32_t rest = before; rest != 0; rest &= rest - 1)
            _scratch_pairs[static_cast<std::size_t>(__builtin_ctz(rest))] |= letters;
        before = letters;
    }
}

void PinyinIndex::_ensure(const std::vector<OrderedJson>& records)
{
    if (_built)
        return;
    _keys.clear();
    _ids.clear();
    _starts.clear();
    _pairs.clear();
    _starts.reserve(records.size() + 1);
    _pairs.reserve(records.size());
    for (const OrderedJson& record : records) {
        _starts.push_back(_keys.size());
        _record_keys(record);
        _pairs.push_back(_scratch_pairs);
        _keys += _scratch_keys;
        _ids.insert(_ids.end(), _scratch_ids.begin(), _scratch_ids.end());
    }
    _starts.push_back(_keys.size());
    // Padding after the last record, so that the scan may read a few keys beyond any start.
    _keys.append(4, BARRIER);
    // Grown step by step, the keys would keep up to as much again spare.
    _keys.shrink_to_fit();
    _ids.shrink_to_fit();
    _built = true;
}

void PinyinIndex::_splice(std::size_t at, std::size_t old_size)
{
    const std::size_t start = _starts[at];
    _keys.replace(start, old_size, _scratch_keys);
    const auto first = _ids.begin() + static_cast<std::ptrdiff_t>(start);
    _ids.erase(first, first + static_cast<std::ptrdiff_t>(old_size));
    _ids.insert(_ids.begin() + static_cast<std::ptrdiff_t>(start), _scratch_ids.begin(), _scratch_ids.end());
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
}

void PinyinIndex::changed(const std::vector<OrderedJson>& records, std::size_t at)
{
    if (!_built)
        return;
    _record_keys(records[at]);
    _splice(at, _starts[at + 1] - _starts[at]);
    _pairs[at] = _scratch_pairs;
}

void PinyinIndex::erased(std::size_t at)
{
    if (!_built)
        return;
    _scratch_keys.clear();
    _scratch_ids.clear();
    _splice(at, _starts[at + 1] - _starts[at]);
    _starts.erase(_starts.begin() + static_cast<std::ptrdiff_t>(at));
    _pairs.erase(_pairs.begin() + static_cast<std::ptrdiff_t>(at));
}

bool PinyinIndex::_match_at(std::size_t at, std::size_t end, const std::vector<Unit>& query,
                            std::size_t q, bool spelled) const
{
    if (q == query.size())
        return spelled;
    if (at >= end)
        return false;
    const Unit& unit = query[q];
    const pinyin::CharId id = _ids[at];
    if (id == 0)
        return unit.letter != 0 && _keys[at] == unit.letter && _match_at(at + 1, end, query, q + 1, spelled);
    if (unit.char_id != 0)
        return unit.char_id == id && _match_at(at + 1, end, query, q + 1, spelled);
    // The character takes the next letters of the search as a prefix of one of its readings.
    const pinyin::Readings readings = pinyin::readings(id);
    for (const std::uint16_t* it = readings.begin; it != readings.end; ++it) {
        const std::string_view syllable = pinyin::syllable(*it);
        for (std::size_t k = 0; k < syllable.size() && q + k < query.size() &&
                                letter_fits(query[q + k].letter, syllable[k]);) {
            ++k;
            if (_match_at(at + 1, end, query, q + k, true))
                return true;
        }
    }
    return false;
}

bool PinyinIndex::_scan(std::size_t from, std::size_t end, const Starts& starts) const
{
    // A record ends in BARRIER, so a start is never its last key and the key after it is read
    // within the record. The keys tested after that may lie beyond the record (in the padding
    // after the last one), where they do not matter: the search allows any key wherever a match
    // may already have ended.
    if (end - from < 2)
        return false;
    const char* base = _keys.data();
    const char* const last = base + end - 2;
    for (const char* p = base + from; (p = find_run(p, last, starts.keys, starts.key_count)) != nullptr; ++p) {
        const auto at = static_cast<std::size_t>(p - base);
        if (!starts.next[static_cast<unsigned char>(p[1])])
            continue;
        // A character with readings that start differently must have one that fits.
        if ((p[0] == MULTI && (cached_initials(_ids[at]) & starts.first_letters) == 0)
            || (p[1] == MULTI && (cached_initials(_ids[at + 1]) & starts.second_letters) == 0))
            continue;
        if (_match_at(at, end, *starts.query, 0, false))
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
    start_keys(query, starts);
    if (letter_bit(query.front().letter) != 0) {
        starts.first_letters = letter_bit(query.front().letter);
        starts.second_letters = second;
    }
    for (std::size_t c = 0; c < starts.next.size(); ++c)
        starts.next[c] = second == ALL_LETTERS || c == static_cast<unsigned char>(MULTI) ||
                         (letter_bit(static_cast<char>(c)) & second) != 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i < skip.size() && skip[i])
            continue;
        if (second != ALL_LETTERS && (_pairs[i][first_row] & second) == 0)
            continue;
        found[i] = _scan(_starts[i], _starts[i + 1], starts);
    }
    return found;
}

}  // namespace nimbrel
