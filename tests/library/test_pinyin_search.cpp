/*
 * Tests the pinyin matching in DataManager's prompt search. Store writes a small library to a
 * data.json in a temporary folder, loads a DataManager from that file and turns a search into the
 * list of matching names. The data-driven rows cover initials, full syllables, polyphonic
 * characters, mixed Chinese and Latin input, and the pinyin_search setting being off. Other tests
 * check that substring matches come before pinyin matches in each sort order. They also check that
 * the search index keeps up with added, edited and deleted prompts and answers the same as a store
 * loaded afresh from the saved file.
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
    // Ids equal names here, so tests can pass a name where an id is wanted. Newest first means the
    // order shown: "AI写作" gets created_at 100 and "Code review" gets 92.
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
    // The decrement is post-fix, so the nine prompts get 100, 99, … 92 in list order.
    double created = 100;
    for (const auto& [name, content] : prompts)
        list.push_back(Json{{"id", name}, {"name", name}, {"category", "c"}, {"content", content},
                            {"tags", Json::array()}, {"use_count", 0}, {"created_at", created--}});
    Json settings = Json::object();
    // When pinyin is on, the key is left out, so those rows rely on the store's default setting
    // rather than an explicit true.
    if (!pinyin_on)
        settings["pinyin_search"] = false;
    return Json{{"categories", {"c"}}, {"prompts", list}, {"settings", settings}};
}

// dir is declared before data, so the folder exists before the constructor body writes into it. It
// is also destroyed after the DataManager that reads from it.
struct Store {
    explicit Store(bool pinyin_on)
    {
        QFile out(dir.filePath(QStringLiteral("data.json")));
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray::fromStdString(library(pinyin_on).dump()));
        // The file is closed before DataManager opens it, so every written byte is on disk when it
        // loads.
        out.close();
        data = std::make_unique<DataManager>(out.fileName().toStdString());
    }
    // No category filter is passed. Names come back in the order get_prompts returns them, which
    // the rows compare exactly.
    QStringList search(const QString& text, const std::string& sort_by = "newest")
    {
        QStringList names;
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
        // The name 银行流水 spells y h l s. The content 整理账单 spells zheng li zhang dan, so "zhlzhd"
        // matches only if "zh" counts as one initial.
        QTest::addRow("zh as an initial") << on << "zhlzhd" << QStringList({"银行流水"});
        // The same content, matched with single-letter initials: z l z d.
        QTest::addRow("in the content") << on << "zlzd" << QStringList({"银行流水"});
        QTest::addRow("polyphonic: hang") << on << "yinhang" << QStringList({"银行流水"});
        QTest::addRow("polyphonic: xing") << on << "lvxing" << QStringList({"旅行计划"});
        // 旅 is lü, and the search types it as "lu".
        QTest::addRow("ü written u") << on << "luxing" << QStringList({"旅行计划"});
        // 行程安排 read as xing cheng an pai gives x c a p, taking the xing reading of 行.
        QTest::addRow("polyphonic: one initial each") << on << "xcap" << QStringList({"旅行计划"});
        QTest::addRow("polyphonic: chong") << on << "chongxin" << QStringList({"重新写"});
        QTest::addRow("polyphonic: zhong") << on << "zhongyao" << QStringList({"重要会议"});
        // "AI" is matched as its own letters, and 写作 as x z.
        QTest::addRow("Latin letters of the text") << on << "aixz" << QStringList({"AI写作"});
        QTest::addRow("Chinese in the search") << on << "翻yi" << QStringList({"翻译助手"});
        // "xie" is in "xie notes" as it stands; it spells 写 in two newer prompts, after it.
        QTest::addRow("substring matches first") << on << "xie"
                                                 << QStringList({"xie notes", "AI写作", "重新写"});
        // 左 zuo and 右 you are split by the full-width comma, so "zuoyou" must not match.
        QTest::addRow("not across punctuation") << on << "zuoyou" << QStringList();
        QTest::addRow("no match") << on << "qwv" << QStringList();
        // Spaces in the search are skipped only for pinyin: " xie" is no substring of "xie notes".
        QTest::addRow("a match spells Chinese") << on << " xie" << QStringList({"AI写作", "重新写"});
        // 翻 is found here as a substring of the name, not through pinyin.
        QTest::addRow("Chinese alone is no pinyin") << on << "翻" << QStringList({"翻译助手"});
        QTest::addRow("off: initials") << off << "fy" << QStringList();
        QTest::addRow("off: substring only") << off << "xie" << QStringList({"xie notes"});
        QTest::addRow("off: Chinese") << off << "翻译" << QStringList({"翻译助手"});
    }
    // Each row builds its own Store, so no row sees another row's file or index.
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
        // Byte order would put "AI写作" before "xie notes", since 'A' sorts before 'x'. "xie notes"
        // still comes first, which shows the substring group is placed before the sort order
        // applies.
        QCOMPARE(store.search("xie", "alpha"), QStringList({"xie notes", "AI写作", "重新写"}));
    }

    // The index follows the store's changes after it was first built.
    void follows_added_edited_and_deleted_prompts()
    {
        Store store(true);
        // No prompt in the library spells b j, so the index starts with no match.
        QCOMPARE(store.search("bj"), QStringList());
        // 笔记 spells bi ji, so "bj" should now find it.
        store.data->add_prompt("笔记", "c", "", {});
        QCOMPARE(store.search("bj"), QStringList({"笔记"}));
        // The new prompt's id is not known ahead of time, so it is read back through the search
        // that found it.
        const std::string id = std::string((*store.data->get_prompts(std::nullopt, "bj").front())["id"]);
        // Renaming to 日记 (ri ji) must drop the old "bj" entry and add "rj".
        QVERIFY(store.data->edit_prompt(id, "日记", "c", "", {}));
        QCOMPARE(store.search("bj"), QStringList());
        QCOMPARE(store.search("rj"), QStringList({"日记"}));
        store.data->delete_prompt("翻译助手");
        QCOMPARE(store.search("fy"), QStringList());
        // Deleting another prompt must leave the entry for 日记 in place.
        QCOMPARE(store.search("rj"), QStringList({"日记"}));
    }

    // After any run of changes, pinyin search answers as an index built afresh from the file.
    void index_matches_a_fresh_one_after_any_operation()
    {
        Store store(true);
        // A fixed seed makes the 60 steps repeat exactly on every run.
        std::mt19937 random(11);
        // The full-width comma and the Latin words exercise the punctuation and letter rules in
        // the random names.
        const std::vector<std::string> words = {"翻译", "银行", "旅行", "AI", "写", "，", "重要", "x"};
        const auto word = [&] { return words[random() % words.size()]; };
        const QStringList needles = {"fy", "hang", "xing", "aix", "zy", "翻yi", "x"};
        for (int step = 0; step < 60; ++step) {
            const auto pick = [&] {
                // Only called when the list is not empty, because action 0 or an empty store
                // always adds instead.
                return store.data->prompts[random() % store.data->prompts.size()]["id"].get<std::string>();
            };
            const unsigned action = random() % 4;
            if (action == 0 || store.data->prompts.empty())
                store.data->add_prompt(word() + word(), "c", word() + word() + word());
            else if (action == 1)
                store.data->edit_prompt(pick(), word() + word(), "c", word());
            else if (action == 2)
                store.data->set_prompt_content(pick(), word() + word());
            else
                store.data->delete_prompt(pick());
            // The fresh store reads the file the tracked store uses, so this comparison also
            // depends on each operation having saved it.
            DataManager fresh(store.data->data_file());
            for (const QString& needle : needles) {
                QStringList expected;
                for (const Json* record : fresh.get_prompts(std::nullopt, needle.toStdString()))
                    expected << QString::fromStdString((*record)["id"].get<std::string>());
                QStringList got;
                for (const Json* record : store.data->get_prompts(std::nullopt, needle.toStdString()))
                    got << QString::fromStdString((*record)["id"].get<std::string>());
                QCOMPARE(got, expected);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestPinyinSearch)
#include "test_pinyin_search.moc"
