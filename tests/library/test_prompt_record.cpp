/*
 * Tests PromptRecord's typed read-only accessors and find_prompt on records that may be malformed.
 * The rows feed OrderedJson values with missing fields, wrong-typed fields, non-object entries and
 * out-of-range counts. Each value must read as an empty or clamped result rather than fail.
 */
#include <QtTest>

#include "json/json.h"
#include "library/prompt_record.h"

using nimbrel::OrderedJson;
using nimbrel::PromptRecord;

namespace {

OrderedJson prompt(const char* id, const char* category)
{
    // A well-formed record whose name repeats its id.
    return {{"id", id}, {"name", id}, {"category", category}, {"content", "x"}};
}

}  // namespace

class TestPromptRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void prompt_lookup_tolerates_odd_records()
    {
        const std::vector<OrderedJson> prompts = {
            OrderedJson::array(), {{"id", 7}}, {{"id", "a1"}, {"category", nullptr}}, prompt("a1", "A")};
        const auto* found = nimbrel::find_prompt(prompts, "a1");
        // The lookup skips the array and the numeric id, and returns the first "a1" rather than
        // the later complete one.
        QCOMPARE(found, &prompts[2]);
        QVERIFY(!nimbrel::find_prompt(prompts, "zz"));
        // A null category belongs to no category.
        QVERIFY(!PromptRecord(prompts[2]).in_category("A"));
        QVERIFY(PromptRecord(prompts[3]).in_category("A"));
        // An array accessed as a record gives an empty name.
        QVERIFY(PromptRecord(prompts[0]).name().empty());
    }

    void use_count_data()
    {
        QTest::addColumn<QString>("stored");  // JSON text of the record
        QTest::addColumn<qlonglong>("count");
        QTest::addRow("missing") << "{}" << 0LL;
        QTest::addRow("integer") << R"({"use_count": 12345})" << 12345LL;
        // Fractions are truncated toward zero: 2.9 reads as 2.
        QTest::addRow("fraction cut off") << R"({"use_count": 2.9})" << 2LL;
        QTest::addRow("negative") << R"({"use_count": -3})" << -3LL;
        // This value fits in an unsigned 64-bit integer but not a signed one, so it is clamped to
        // INT64_MAX.
        QTest::addRow("beyond signed 64 bits") << R"({"use_count": 18446744073709551615})" << qlonglong(INT64_MAX);
        QTest::addRow("beyond 64 bits") << R"({"use_count": 123456789012345678901234567890})" << qlonglong(INT64_MAX);
        // Values too large for any integer saturate at the matching end of the range, in either
        // direction.
        QTest::addRow("far below") << R"({"use_count": -123456789012345678901234567890})" << qlonglong(INT64_MIN);
        QTest::addRow("huge float") << R"({"use_count": 1e300})" << qlonglong(INT64_MAX);
        // A number stored as text is not converted and reads as 0.
        QTest::addRow("text") << R"({"use_count": "7"})" << 0LL;
        QTest::addRow("true counts as one") << R"({"use_count": true})" << 1LL;
    }
    void use_count()
    {
        QFETCH(QString, stored);
        QFETCH(qlonglong, count);
        const OrderedJson record = nimbrel::parse_json(stored.toStdString());
        QCOMPARE(qlonglong(PromptRecord(record).use_count()), count);
    }

    void fields_of_the_wrong_type_read_as_empty()
    {
        const OrderedJson record = nimbrel::parse_json(
            R"({"id": 5, "name": ["n"], "content": "c", "tags": ["a", 3, "b", null], "created_at": "now"})");
        const PromptRecord view(record);
        // A numeric id and an array name both read as empty strings, not as converted text.
        QVERIFY(view.id().empty());
        QVERIFY(view.name().empty());
        QCOMPARE(view.content(), std::string_view("c"));
        // Only string tags are kept, in order. The number and the null are dropped.
        QCOMPARE(view.tags(), std::vector<std::string_view>({"a", "b"}));
        QCOMPARE(view.created_at(), 0.0);
        QVERIFY(PromptRecord(nimbrel::parse_json(R"({"tags": "a"})")).tags().empty());
        // created_at keeps its fraction, unlike use_count.
        QCOMPARE(PromptRecord(nimbrel::parse_json(R"({"created_at": 1765791000.25})")).created_at(), 1765791000.25);
    }
};

QTEST_GUILESS_MAIN(TestPromptRecord)
#include "test_prompt_record.moc"
