// The search's fast paths (vector scans, pair anchors, cached sort orders, the pinyin filters)
// against plain reference code on generated libraries and texts.
#include <QtTest>

#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <random>

#include "search/byte_scan.h"
#include "library/data_manager.h"
#include "search/pinyin_table.h"
#include "search/search_text.h"

using Json = DataManager::Json;

namespace {

std::u32string code_points(const QString& text)
{
    std::u32string out;
    for (const uint c : text.toUcs4())
        out += char32_t(c);
    return out;
}

// Pinyin as the search defines it, the plain way: at some character of the field, the search's
// units are taken in turn, a Latin letter or digit by itself, a Chinese character of the search
// by itself, and Latin letters by a non-empty prefix of a reading of the text's character; at
// least one character is spelled so.
struct Unit {
    char32_t letter = 0;
    nimbrel::pinyin::CharId id = 0;
};

bool alnum(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool spells_from(const std::u32string& text, std::size_t at, const std::vector<Unit>& units, std::size_t q,
                 bool spelled)
{
    if (q == units.size())
        return spelled;
    if (at == text.size())
        return false;
    const char32_t c = text[at];
    const nimbrel::pinyin::CharId id = nimbrel::pinyin::char_id(c);
    if (id == 0)
        return alnum(c) && units[q].letter == c && spells_from(text, at + 1, units, q + 1, spelled);
    if (units[q].id)
        return units[q].id == id && spells_from(text, at + 1, units, q + 1, spelled);
    const nimbrel::pinyin::Readings readings = nimbrel::pinyin::readings(id);
    for (const std::uint16_t* r = readings.begin; r != readings.end; ++r) {
        const std::string_view syllable = nimbrel::pinyin::syllable(*r);
        for (std::size_t k = 0; k < syllable.size() && q + k < units.size(); ++k) {
            const char32_t typed = units[q + k].letter;
            if (typed != char32_t(syllable[k]) && !(syllable[k] == 'v' && typed == 'u'))
                break;
            if (spells_from(text, at + 1, units, q + k + 1, true))
                return true;
        }
    }
    return false;
}

bool spells(const QString& field, const QString& needle)
{
    std::vector<Unit> units;
    bool latin = false;
    for (const char32_t c : code_points(needle.toLower())) {
        if (c == ' ' || c == '\t')
            continue;
        Unit unit;
        if (alnum(c)) {
            unit.letter = c;
            latin = latin || c >= 'a';
        } else if ((unit.id = nimbrel::pinyin::char_id(c)) == 0) {
            return false;
        }
        units.push_back(unit);
    }
    if (!latin || units.size() > 48)
        return false;
    std::u32string text = code_points(field);
    for (char32_t& c : text)
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
    for (std::size_t at = 0; at < text.size(); ++at)
        if (spells_from(text, at, units, 0, false))
            return true;
    return false;
}

QString text_of(const Json& record, const char* key)
{
    return QString::fromStdString(record.value(key, std::string()));
}

// get_prompts the plain way: contains (case-insensitive) in name, content or a tag, then
// spelled in pinyin, each group sorted stably.
QStringList reference(const std::vector<Json>& records, const QString& needle, const std::string& sort_by)
{
    std::vector<const Json*> found;
    std::vector<const Json*> spelled;
    const QString lower = needle.toLower();
    for (const Json& record : records) {
        QStringList fields = {text_of(record, "name"), text_of(record, "content")};
        for (const Json& tag : record["tags"])
            fields << QString::fromStdString(tag.get<std::string>());
        const bool contains = std::any_of(fields.begin(), fields.end(), [&](const QString& field) {
            return field.toLower().toStdString().find(lower.toStdString()) != std::string::npos;
        });
        if (contains)
            found.push_back(&record);
        else if (!lower.isEmpty() && (spells(fields[0], lower) || spells(fields[1], lower)))
            spelled.push_back(&record);
    }
    const auto before = [&](const Json* a, const Json* b) {
        if (sort_by == "alpha")
            return text_of(*a, "name").toLower().toStdString() < text_of(*b, "name").toLower().toStdString();
        const char* key = sort_by == "frequency" ? "use_count" : "created_at";
        return (*a)[key].get<double>() > (*b)[key].get<double>();
    };
    std::stable_sort(found.begin(), found.end(), before);
    std::stable_sort(spelled.begin(), spelled.end(), before);
    QStringList ids;
    for (const auto* group : {&found, &spelled})
        for (const Json* record : *group)
            ids << text_of(*record, "id");
    return ids;
}

const std::vector<std::string> WORDS = {
    "行", "银行", "长城", "重要", "重新", "给你", "说明", "检查", "快乐", "音乐", "翻译", "旅行", "绿色",
    "AI", "Python", "the", "CODE", "Review", "，", " ", "x", "Fy", "\n", "É", "ß"};

}  // namespace

class TestSearchFastPaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The vector scan finds the first run a plain loop finds, at every alignment and length,
    // for runs of one to four choices of up to four bytes (or any byte).
    void run_scan_matches_a_plain_loop()
    {
        const std::string bytes = "ab*\xE9\xB2\x01z";
        std::mt19937 random(5);
        for (int round = 0; round < 4000; ++round) {
            const int count = 1 + int(random() % 4);
            std::string text(random() % 300 + std::size_t(count), 'a');
            const unsigned alphabet = 2 + random() % 6;
            for (char& c : text)
                c = bytes[random() % alphabet];
            nimbrel::ByteChoice choices[4];
            for (nimbrel::ByteChoice& choice : choices) {
                for (unsigned i = random() % 5; i > 0; --i)
                    QVERIFY(choice.add(static_cast<unsigned char>(bytes[random() % bytes.size()])));
                for (const char c : bytes)
                    QCOMPARE(choice.has(static_cast<unsigned char>(c)),
                             choice.count == 0
                                 || std::count(choice.bytes, choice.bytes + choice.count,
                                               static_cast<unsigned char>(c)) == 1);
            }
            const std::size_t from = random() % (text.size() - std::size_t(count) + 1);
            const char* last = text.data() + text.size() - count;
            const char* begin = text.data() + from;
            QCOMPARE(nimbrel::find_run(begin, last, choices, count),
                     nimbrel::find_run_plain(begin, last, choices, count));
        }
    }

    // A needle anchored on any of its pairs finds the first occurrence std::string finds.
    void find_text_matches_string_find()
    {
        std::mt19937 random(7);
        nimbrel::PairCounts counts;
        for (int round = 0; round < 2000; ++round) {
            std::string text;
            while (text.size() < random() % 400)
                text += WORDS[random() % WORDS.size()];
            if (round % 100 == 0)
                counts.count(text);
            std::string needle;
            if (random() % 2 && !text.empty()) {
                const std::size_t at = random() % text.size();
                needle = text.substr(at, 1 + random() % 8);
            } else {
                for (unsigned i = 1 + random() % 3; i > 0; --i)
                    needle += WORDS[random() % WORDS.size()];
            }
            const nimbrel::Needle prepared = nimbrel::prepare_needle(needle, round % 2 ? &counts : nullptr);
            const std::size_t from = text.empty() ? 0 : random() % text.size();
            QCOMPARE(nimbrel::find_text(text, prepared, from), text.find(needle, from));
        }
    }

    // A lower-cased needle read in place with A-Z folded finds what a search of the lower-cased
    // copy finds, wherever the text has no other case: long texts with capitals and Chinese at
    // every alignment, anchored on any pair.
    void folded_search_matches_the_lower_cased_text()
    {
        std::mt19937 random(11);
        nimbrel::PairCounts counts;
        int in_place = 0;
        for (int round = 0; round < 3000; ++round) {
            // Mostly texts without "É", which are read in place.
            std::string text;
            for (const std::size_t size = random() % 600; text.size() < size;)
                if (const std::string& word = WORDS[random() % WORDS.size()]; word != "É" || round % 4 == 0)
                    text += word;
            if (round % 50 == 0)
                counts.count(nimbrel::lower_utf8(text));
            const std::string lower = nimbrel::lower_utf8(text);
            std::string needle;
            if (random() % 2 && !lower.empty()) {
                const std::size_t at = random() % lower.size();
                needle = lower.substr(at, 1 + random() % 8);
            } else {
                for (unsigned i = 1 + random() % 3; i > 0; --i)
                    needle += nimbrel::lower_utf8(WORDS[random() % WORDS.size()]);
            }
            if (!nimbrel::lower_case_is_ascii(text))
                continue;
            ++in_place;
            const nimbrel::Needle prepared = nimbrel::prepare_needle(needle, round % 2 ? &counts : nullptr);
            QCOMPARE(nimbrel::contains_folded(text, prepared), lower.find(needle) != std::string::npos);
        }
        QVERIFY(in_place > 1000);
    }

    // After any run of changes, every search and order answers as the plain reference does:
    // needles cut from the records (also across the end of a name into its content), initials
    // and syllables of names, capitals, letters that spell nothing, and Latin words spelled
    // together with the Chinese characters beside them or with ones a space away.
    void store_search_matches_the_reference()
    {
        QTemporaryDir dir;
        int tick = 0;
        DataManager store(dir.filePath(QStringLiteral("data.json")).toStdString(), [&tick] { return 1.7e9 + tick++ % 7; });
        std::mt19937 random(3);
        const auto words = [&](unsigned count) {
            std::string text;
            for (unsigned i = 0; i < count; ++i)
                text += WORDS[random() % WORDS.size()];
            return text;
        };
        for (int i = 0; i < 40; ++i)
            store.add_prompt(words(1 + random() % 3), "c", words(random() % 12), std::vector<std::string>{words(1)});
        const auto pick = [&] { return store.prompts[random() % store.prompts.size()]["id"].get<std::string>(); };
        for (int step = 0; step < 120; ++step) {
            switch (random() % 5) {
            case 0:
                store.add_prompt(words(1 + random() % 3), "c", words(random() % 12));
                break;
            case 1:
                store.edit_prompt(pick(), words(1 + random() % 3), "c", words(random() % 8),
                                  std::vector<std::string>{words(1)});
                break;
            case 2:
                store.delete_prompt(pick());
                break;
            default:
                store.increment_use(pick());
            }
            const Json& record = store.prompts[random() % store.prompts.size()];
            const QString name = text_of(record, "name");
            const QString content = text_of(record, "content");
            QString initials;
            for (const char32_t c : code_points(name))
                if (const auto id = nimbrel::pinyin::char_id(c))
                    initials += QChar(nimbrel::pinyin::syllable(*nimbrel::pinyin::readings(id).begin).front());
            QStringList needles = {name.mid(int(random() % 3), 2).toUpper(), name.right(1) + content.left(1),
                                   initials, initials.left(2), "xing", "hang", "yinh", "zy", "lv", "lu",
                                   "qxzw", "the", "PYTHON", "银", "é", "ß", "rEVIEW",
                                   // Latin letters beside Chinese characters, or apart from them
                                   "aify", "fyx", "thexing", "pythonhang", "xfy", "reviewcode"};
            for (const QString& needle : needles) {
                if (needle.trimmed().isEmpty())
                    continue;
                for (const std::string sort_by : {"newest", "frequency", "alpha"}) {
                    QStringList got;
                    for (const Json* found : store.get_prompts(std::nullopt, needle.toStdString(), sort_by))
                        got << text_of(*found, "id");
                    QCOMPARE(got, reference(store.prompts, needle, sort_by));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSearchFastPaths)
#include "test_search_fast_paths.moc"
