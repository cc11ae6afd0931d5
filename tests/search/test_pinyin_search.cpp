/*
 * Tests the pinyin search of DataManager::get_prompts on a small library written to a temporary
 * data.json. It covers initials, whole syllables, polyphonic readings, the order after plain
 * substring matches, and the pinyin_search setting. It also checks that search keeps giving
 * current answers after adds, edits and deletes, including deletes that move other records. Store
 * writes the file from library() and loads a DataManager from it; search returns the names in
 * result order. The last test treats a DataManager freshly loaded from the same file as the
 * reference.
 */
#include <QtTest>

#include <QTemporaryDir>
#include <memory>
#include <random>

#include "library/data_manager.h"

using Json = DataManager::Json;

namespace {

// Newest first under the default order: the list below is from newest to oldest.
Json library(bool pinyin_on)
{
    const std::vector<std::pair<const char*, const char*>> prompts = {
        {"AI写作", "写一篇文章"},
        {"重新写", "换个说法"},
        {"重要会议", "会议纪要"},
        {"银行流水", "整理账单"},
        {"旅行计划", "行程安排"},
        {"翻译助手", "把英文翻译成中文"},
        {"左，右", "标点隔开"},
        {"xie notes", "plain text"},
        {"Code review", "check the code"},
    };
    Json list = Json::array();
    // created_at counts down from 100, so the nine prompts get 100 to 92 in list order and "AI写作"
    // is the newest.
    double created = 100;
    for (const auto& [name, content] : prompts)
        list.push_back(Json{{"id", name}, {"name", name}, {"category", "c"}, {"content", content},
                            {"tags", Json::array()}, {"use_count", 0}, {"created_at", created--}});
    Json settings = Json::object();
    // Only the off case writes the setting; an empty settings object leaves pinyin search on.
    if (!pinyin_on)
        settings["pinyin_search"] = false;
    return Json{{"categories", {"c"}}, {"prompts", list}, {"settings", settings}};
}

// Members are destroyed in reverse order, so data goes before dir removes the file it was loaded
// from.
struct Store {
    explicit Store(bool pinyin_on)
    {
        QFile out(dir.filePath(QStringLiteral("data.json")));
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray::fromStdString(library(pinyin_on).dump()));
        out.close();
        data = std::make_unique<DataManager>(out.fileName().toStdString());
    }
    QStringList search(const QString& text, const std::string& sort_by = "newest")
    {
        QStringList names;
        // Results are pointers into the store's records; only their names are read.
        for (const Json* record : data->get_prompts(std::nullopt, text.toStdString(), sort_by))
            names << QString::fromStdString((*record)["name"].get<std::string>());
        return names;
    }
    QTemporaryDir dir;
    std::unique_ptr<DataManager> data;
};

}  // namespace

class TestPinyinSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void finds_by_pinyin_data()
    {
        QTest::addColumn<bool>("pinyin_on");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        const bool on = true;
        const bool off = false;
        QTest::addRow("initials") << on << "fy" << QStringList({"翻译助手"});
        QTest::addRow("full syllables") << on << "fanyi" << QStringList({"翻译助手"});
        QTest::addRow("a syllable, then an initial") << on << "fany" << QStringList({"翻译助手"});
        QTest::addRow("capitals") << on << "FanYi" << QStringList({"翻译助手"});
        QTest::addRow("spaces between syllables") << on << "fan yi" << QStringList({"翻译助手"});
        // zh counts as one initial: the content 整理账单 spells zh l zh d. The next row shows that z
        // also works for it.
        QTest::addRow("zh as an initial") << on << "zhlzhd" << QStringList({"银行流水"});
        QTest::addRow("in the content") << on << "zlzd" << QStringList({"银行流水"});
        QTest::addRow("polyphonic: hang") << on << "yinhang" << QStringList({"银行流水"});
        // 旅 is typed "lv" here and "lu" in the next row.
        QTest::addRow("polyphonic: xing") << on << "lvxing" << QStringList({"旅行计划"});
        QTest::addRow("ü written u") << on << "luxing" << QStringList({"旅行计划"});
        // In 行程安排 the character 行 is read xing and 程 by its initial c, while in 银行 it reads hang.
        QTest::addRow("polyphonic: one initial each") << on << "xcap" << QStringList({"旅行计划"});
        QTest::addRow("polyphonic: chong") << on << "chongxin" << QStringList({"重新写"});
        QTest::addRow("polyphonic: zhong") << on << "zhongyao" << QStringList({"重要会议"});
        // The Latin letters "AI" are matched as letters, then 写作 by its initials x and z.
        QTest::addRow("Latin letters of the text") << on << "aixz" << QStringList({"AI写作"});
        // A Chinese character in the search must match that same character.
        QTest::addRow("Chinese in the search") << on << "翻yi" << QStringList({"翻译助手"});
        // "xie" is in "xie notes" as it stands; it spells 写 in two newer prompts, after it.
        QTest::addRow("substring matches first") << on << "xie"
                                                 << QStringList({"xie notes", "AI写作", "重新写"});
        // The comma between 左 and 右 breaks the run, so nothing matches.
        QTest::addRow("not across punctuation") << on << "zuoyou" << QStringList();
        QTest::addRow("no match") << on << "qwv" << QStringList();
        // Spaces in the search are skipped only for pinyin: " xie" is no substring of "xie notes".
        QTest::addRow("a match spells Chinese") << on << " xie" << QStringList({"AI写作", "重新写"});
        // A search with no Latin letter matches only as a substring, and 翻 is found as text.
        QTest::addRow("Chinese alone is no pinyin") << on << "翻" << QStringList({"翻译助手"});
        // With the setting off, only substring matches count.
        QTest::addRow("off: initials") << off << "fy" << QStringList();
        QTest::addRow("off: substring only") << off << "xie" << QStringList({"xie notes"});
        QTest::addRow("off: Chinese") << off << "翻译" << QStringList({"翻译助手"});
    }
    void finds_by_pinyin()
    {
        QFETCH(bool, pinyin_on);
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        Store store(pinyin_on);
        QCOMPARE(store.search(search), found);
    }

    // Each group keeps the list's order: the substring matches, then the pinyin ones.
    void order_applies_within_each_group()
    {
        Store store(true);
        // Under "alpha" the substring match still leads, and only each group is sorted.
        QCOMPARE(store.search("xie", "alpha"), QStringList({"xie notes", "AI写作", "重新写"}));
    }

    // The index follows the store's changes after it was first built.
    void follows_added_edited_and_deleted_prompts()
    {
        Store store(true);
        QCOMPARE(store.search("bj"), QStringList());
        // The arguments are name, category, content and tags.
        store.data->add_prompt("笔记", "c", "", {});
        QCOMPARE(store.search("bj"), QStringList({"笔记"}));
        // The id of the new record is read back by searching for it again.
        const std::string id = std::string((*store.data->get_prompts(std::nullopt, "bj").front())["id"]);
        QVERIFY(store.data->edit_prompt(id, "日记", "c", "", {}));
        // After the edit, the old reading of 笔记 no longer matches.
        QCOMPARE(store.search("bj"), QStringList());
        QCOMPARE(store.search("rj"), QStringList({"日记"}));
        // In library() each id equals the prompt's name, so the name serves as the id.
        store.data->delete_prompt("翻译助手");
        QCOMPARE(store.search("fy"), QStringList());
        // 日记 is still found after a record earlier in the list is removed.
        QCOMPARE(store.search("rj"), QStringList({"日记"}));
    }

    // The characters of a match are read back from the record's text, from where the index has
    // their run begin (initials alone are often spelled by the index's keys without reading):
    // runs at either end of a field and in both fields, beside characters of four bytes and
    // bytes that are no UTF-8, found alike whether the index met the record when it was built,
    // when it was added or changed, or after an earlier record was erased.
    void reads_runs_in_place_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("found");
        QTest::addRow("a run at the start of the name") << QByteArray("笔记, notes") << QByteArray("x") << "biji" << true;
        QTest::addRow("a run at the end of the name") << QByteArray("notes: 笔记") << QByteArray("x") << "biji" << true;
        QTest::addRow("a run at the start of the content") << QByteArray("x") << QByteArray("笔记。notes") << "bji" << true;
        QTest::addRow("a run at the end of the content") << QByteArray("x") << QByteArray("notes 笔记") << "bij" << true;
        QTest::addRow("a run in the name, one in the content: the name's")
            << QByteArray("日记 a") << QByteArray("b 笔记") << "riji" << true;
        QTest::addRow("a run in the name, one in the content: the content's")
            << QByteArray("日记 a") << QByteArray("b 笔记") << "biji" << true;
        // 笔 at the end of the name and 记 at the start of the content do not join into one run.
        QTest::addRow("no match across the fields") << QByteArray("a 笔") << QByteArray("记 b") << "bj" << false;
        QTest::addRow("after a character of four bytes") << QByteArray("😀笔记") << QByteArray("x") << "bij" << true;
        QTest::addRow("before a character of four bytes") << QByteArray("x") << QByteArray("a笔记😀") << "abiji" << true;
        // A four-byte character breaks a run just as punctuation does.
        QTest::addRow("a character of four bytes ends a run") << QByteArray("笔😀记") << QByteArray("x") << "bj" << false;
        QTest::addRow("capitals inside a run") << QByteArray("x") << QByteArray("用Python写") << "yongpythonx" << true;
        // "F" matches as a letter, then 译 matches by its initial y or, in the next row, by the
        // full "yi".
        QTest::addRow("a capital beside a Chinese character") << QByteArray("F译") << QByteArray("x") << "fy" << true;
        QTest::addRow("a capital beside a Chinese character, spelled out") << QByteArray("F译") << QByteArray("x") << "fyi" << true;
        QTest::addRow("a Chinese character beside a capital") << QByteArray("翻Y") << QByteArray("x") << "fany" << true;
        QTest::addRow("digits inside a run") << QByteArray("x") << QByteArray("第3号") << "di3hao" << true;
        QTest::addRow("a character with readings of two letters") << QByteArray("银行") << QByteArray("x") << "yh" << true;
        QTest::addRow("a byte that is no UTF-8 before a run") << QByteArray("\xff笔记") << QByteArray("x") << "biji" << true;
        QTest::addRow("a byte that is no UTF-8 after a run") << QByteArray("x") << QByteArray("笔记\xfe") << "biji" << true;
        // An invalid byte between two characters ends the run, so "bj" finds nothing.
        QTest::addRow("a byte that is no UTF-8 ends a run") << QByteArray("笔\xff记") << QByteArray("x") << "bj" << false;
        QTest::addRow("a cut sequence before a run") << QByteArray("\xe7\xbf译文") << QByteArray("x") << "yiwen" << true;
        QTest::addRow("a cut sequence ends a run") << QByteArray("笔\xe8\xae") << QByteArray("x") << "bj" << false;
        QTest::addRow("a cut sequence ends the text") << QByteArray("x") << QByteArray("记笔\xe8") << "jbj" << false;
    }
    void reads_runs_in_place()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, search);
        QFETCH(bool, found);
        // Each row is checked four ways: the record is in the file when the index is built, added
        // later, written over a placeholder by an edit, or moved when a newer record is erased.
        enum class Way { Built, Added, Changed, EarlierErased };
        for (const Way way : {Way::Built, Way::Added, Way::Changed, Way::EarlierErased}) {
            Store store(true);
            // A search first makes sure the index exists before the record arrives.
            if (way != Way::Built)
                QCOMPARE(store.search("fy"), QStringList({"翻译助手"}));  // the index is built
            if (way == Way::Changed) {
                const std::string id = store.data->add_prompt("占位", "c", "")["id"];
                QVERIFY(store.data->edit_prompt(id, name.toStdString(), "c", content.toStdString(), {}));
            } else {
                store.data->add_prompt(name.toStdString(), "c", content.toStdString());
            }
            // A newer record before it in the list, known to the index, then erased: the keys of
            // the record move.
            if (way == Way::EarlierErased) {
                // The new record is newer, so it comes before the row's record in the list.
                // Searching for it makes the index know it, and erasing it shifts the row's
                // record.
                const std::string id = store.data->add_prompt("新的笔记", "c", "")["id"];
                QCOMPARE(store.search("xdbj"), QStringList({"新的笔记"}));
                store.data->delete_prompt(id);
            }
            QCOMPARE(store.search(search).contains(QString::fromStdString(name.toStdString())), found);
            // An untouched record must still be found after the changes.
            QCOMPARE(store.search("zlzd"), QStringList({"银行流水"}));
        }
    }

    // A search repeated answers for the texts as they are now: what it read before of a prompt
    // is forgotten when the prompt changes, and stays with it when others come before it or go.
    void repeated_search_follows_changes()
    {
        Store store(true);
        QCOMPARE(store.search("fanyi"), QStringList({"翻译助手"}));
        // 翻阅 reads fan yue, so it does not spell "fanyi" and only 翻译助手 matches.
        const std::string id = store.data->add_prompt("翻阅", "c", "")["id"];
        QCOMPARE(store.search("fanyi"), QStringList({"翻译助手"}));
        QVERIFY(store.data->edit_prompt(id, "翻译", "c", "", {}));
        // The edited record now spells "fanyi" and comes first as the newest.
        QCOMPARE(store.search("fanyi"), QStringList({"翻译", "翻译助手"}));
        store.data->add_prompt("翻阅", "c", "");
        // Another 翻阅 added in front must not disturb the earlier answers.
        QCOMPARE(store.search("fanyi"), QStringList({"翻译", "翻译助手"}));
        QVERIFY(store.data->edit_prompt(id, "翻阅", "c", "", {}));
        // Editing the record back drops it from the matches again.
        QCOMPARE(store.search("fanyi"), QStringList({"翻译助手"}));
        store.data->delete_prompt("AI写作");
        QCOMPARE(store.search("fanyi"), QStringList({"翻译助手"}));
    }

    // A file written by another tool may hold a prompt's members in any order.
    void reads_fields_in_any_member_order()
    {
        QTemporaryDir dir;
        QFile out(dir.filePath(QStringLiteral("data.json")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        // content comes before name and id comes last, the reverse of how library() writes them.
        out.write(R"({"categories": ["c"], "prompts": [{"content": "写笔记", "created_at": 1, "use_count": 0,
                      "tags": [], "category": "c", "name": "日记本", "id": "a"}]})");
        out.close();
        DataManager data(out.fileName().toStdString());
        // "xiebj" spells 写笔记 in the content and "rijib" spells 日记本 in the name.
        for (const char* search : {"xiebj", "rijib"}) {
            const auto found = data.get_prompts(std::nullopt, search);
            QCOMPARE(found.size(), std::size_t(1));
            QCOMPARE(std::string((*found.front())["id"]), std::string("a"));
        }
    }

    // After any run of changes, pinyin search answers as an index built afresh from the file.
    void index_matches_a_fresh_one_after_any_operation()
    {
        Store store(true);
        // A fixed seed makes the 60 steps the same on every run.
        std::mt19937 random(11);
        const std::vector<std::string> words = {"翻译", "银行", "旅行", "AI", "写", "，", "重要", "x"};
        const auto word = [&] { return words[random() % words.size()]; };
        const QStringList needles = {"fy", "hang", "xing", "aix", "zy", "翻yi", "x"};
        for (int step = 0; step < 60; ++step) {
            const auto pick = [&] {
                return store.data->prompts[random() % store.data->prompts.size()]["id"].get<std::string>();
            };
            const unsigned action = random() % 4;
            // An empty store always gets an add, so pick never takes a remainder by zero.
            if (action == 0 || store.data->prompts.empty())
                store.data->add_prompt(word() + word(), "c", word() + word() + word());
            else if (action == 1)
                store.data->edit_prompt(pick(), word() + word(), "c", word());
            else if (action == 2)
                store.data->set_prompt_content(pick(), word() + word());
            else
                store.data->delete_prompt(pick());
            // A DataManager loaded anew from the file after this step is the reference the live
            // index must agree with.
            DataManager fresh(store.data->data_file());
            for (const QString& needle : needles) {
                QStringList expected;
                for (const Json* record : fresh.get_prompts(std::nullopt, needle.toStdString()))
                    expected << QString::fromStdString((*record)["id"].get<std::string>());
                QStringList got;
                for (const Json* record : store.data->get_prompts(std::nullopt, needle.toStdString()))
                    got << QString::fromStdString((*record)["id"].get<std::string>());
                // The ids must match in order, not only as sets.
                QCOMPARE(got, expected);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestPinyinSearch)
#include "test_pinyin_search.moc"
