/*
 * Tests PromptTemplate, which finds {{…}} placeholders in a prompt's text, lists the fields to ask
 * for and fills in the text. describe flattens the parsed fields into one comparable string.
 * values builds a TemplateValues with fixed built-in results plus the typed field values, which
 * are matched to the fields in their listed order. The rows cover built-in names in English and
 * Chinese, defaults and choice lists, text that must be left untouched, the backslash escape, and
 * byte-for-byte passthrough. Further tests cover built-in detection, placeholder byte offsets and
 * a very long run of unclosed braces.
 */
#include <QtTest>

#include <string>

#include "library/prompt_template.h"

using namespace nimbrel;

namespace {

// The fields as one line: "name", "name=default" or "name:a|b", joined by "; ".
QString describe(const std::vector<TemplateField>& fields)
{
    QStringList parts;
    for (const TemplateField& field : fields) {
        QString part = QString::fromStdString(field.name);
        // Choices take precedence over a default in the description. An empty default prints like
        // no default, as the "an empty default" row relies on.
        if (!field.choices.empty()) {
            QStringList choices;
            for (const std::string& choice : field.choices)
                choices << QString::fromStdString(choice);
            part += QStringLiteral(":") + choices.join(QStringLiteral("|"));
        } else if (!field.default_value.empty()) {
            part += QStringLiteral("=") + QString::fromStdString(field.default_value);
        }
        parts << part;
    }
    return parts.join(QStringLiteral("; "));
}

TemplateValues values(const QStringList& fields)
{
    // The built-ins fill as clipboard CLIP, selection SEL, date 2024-03-09 and time 07:05. The
    // fields start empty and are appended below.
    TemplateValues v{"CLIP", "SEL", "2024-03-09", "07:05", {}};
    for (const QString& field : fields)
        v.fields.push_back(field.toStdString());
    return v;
}

// Forty characters, exactly at the longest name the rows accept; one more is rejected.
const QString FORTY = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十");

}  // namespace

class TestPromptTemplate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row: the text, the values typed into its fields, what the use pastes, and the fields
    // asked for (in order). The built-ins fill with CLIP, SEL, 2024-03-09 and 07:05.
    void fills_the_placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("fields");

        const QStringList none;
        QTest::addRow("clipboard") << "翻译：{{clipboard}}" << none << "翻译：CLIP" << "";
        QTest::addRow("剪贴板") << "翻译：{{剪贴板}}" << none << "翻译：CLIP" << "";
        QTest::addRow("selection") << "Review: {{selection}}" << none << "Review: SEL" << "";
        QTest::addRow("选中") << "{{选中}}" << none << "SEL" << "";
        QTest::addRow("date and time") << "{{date}} {{time}}" << none << "2024-03-09 07:05" << "";
        QTest::addRow("日期 and 时间") << "{{日期}}{{时间}}" << none << "2024-03-0907:05" << "";
        // Built-in names match in any letter case.
        QTest::addRow("built-ins in any case") << "{{Clipboard}}/{{SELECTION}}/{{Date}}" << none
                                               << "CLIP/SEL/2024-03-09" << "";
        QTest::addRow("every built-in twice") << "{{date}}{{日期}}{{clipboard}}{{剪贴板}}" << none
                                              << "2024-03-092024-03-09CLIPCLIP" << "";

        QTest::addRow("a field") << "以{{语气}}的语气回复" << QStringList{"正式"} << "以正式的语气回复"
                                 << "语气";
        // An empty typed value removes the placeholder entirely.
        QTest::addRow("a field left empty") << "a{{x}}b" << QStringList{""} << "ab" << "x";
        QTest::addRow("a default") << "Translate into {{language=English}}." << QStringList{"German"}
                                   << "Translate into German." << "language=English";
        QTest::addRow("an empty default") << "[{{note=}}]" << QStringList{"n"} << "[n]" << "note";
        // Only the first "=" splits the name from the default, so later "=" and ":" belong to the
        // default.
        QTest::addRow("a default with signs") << "{{url=https://a.b/c?d=e:f}}" << QStringList{"x"}
                                              << "x" << "url=https://a.b/c?d=e:f";
        QTest::addRow("choices") << "{{tone:formal|casual|friendly}}!" << QStringList{"casual"}
                                 << "casual!" << "tone:formal|casual|friendly";
        // Spaces around choices are trimmed, and empty choices between the bars are dropped.
        QTest::addRow("choices trimmed, empty ones left out")
            << "{{语气: 正式 || 随意 |}}" << QStringList{"随意"} << "随意" << "语气:正式|随意";
        QTest::addRow("a repeated name is asked once")
            << "{{name}}, hello {{name}}! — {{name}}" << QStringList{"Ann"} << "Ann, hello Ann! — Ann"
            << "name";
        QTest::addRow("the first default given wins")
            << "{{a}} {{a=one}} {{a=two}} {{a:x|y}}" << QStringList{"v"} << "v v v v" << "a=one";
        QTest::addRow("fields in order of first appearance")
            << "{{b}}{{a}}{{b}}{{c:1|2}}" << QStringList{"B", "A", "C"} << "BABC" << "b; a; c:1|2";
        QTest::addRow("names of any script, digits, _ - and inner spaces")
            << "{{नाम}}|{{第1步}}|{{target language}}|{{a_b-c}}|{{Ελληνικά}}"
            << QStringList{"1", "2", "3", "4", "5"} << "1|2|3|4|5"
            << "नाम; 第1步; target language; a_b-c; Ελληνικά";
        QTest::addRow("a name of 40 characters") << "{{" + FORTY + "}}" << QStringList{"ok"} << "ok" << FORTY;
        QTest::addRow("fields and built-ins together")
            << "{{日期}} 请把下面的内容翻译成{{语言=英文}}：\n{{选中}}\n（{{语言}}）"
            << QStringList{"日语"} << "2024-03-09 请把下面的内容翻译成日语：\nSEL\n（日语）" << "语言=英文";
        QTest::addRow("Chinese and emoji around")
            << "😀{{日期}}😀 👍🏽{{名字}}、✨" << QStringList{"小明"} << "😀2024-03-09😀 👍🏽小明、✨" << "名字";
        // A typed value is inserted as-is. Its "{{date}}" is not expanded a second time.
        QTest::addRow("values are not read again") << "{{x}} {{clipboard}}" << QStringList{"{{date}}"}
                                                   << "{{date}} CLIP" << "x";

        // Braces that hold no placeholder stay exactly as they are.
        QTest::addRow("empty braces") << "{{}} and {{ }}" << none << "{{}} and {{ }}" << "";
        // Inner spaces are allowed in a name, but a space at either end makes it ordinary text.
        QTest::addRow("spaces at the ends of a name") << "{{ name }}{{name }}{{ name}}" << none
                                                      << "{{ name }}{{name }}{{ name}}" << "";
        QTest::addRow("template code of other tools") << "{{ user.name }} {{#each items}} {{> x}}"
                                                      << none << "{{ user.name }} {{#each items}} {{> x}}" << "";
        // 41 characters is one over the limit, so the braces stay as text.
        QTest::addRow("a name of 41 characters") << "{{" + FORTY + "一}}" << none << "{{" + FORTY + "一}}" << "";
        QTest::addRow("an emoji is no name") << "{{😀}}" << none << "{{😀}}" << "";
        QTest::addRow("unclosed and unopened") << "{{date and }} {x} {{time" << none
                                               << "{{date and }} {x} {{time" << "";
        QTest::addRow("a placeholder lies on one line") << "{{na\nme}} {{a=b\nc}}" << none
                                                        << "{{na\nme}} {{a=b\nc}}" << "";
        // Built-in names must stand alone. A default or a list turns them into plain text, not
        // into new fields.
        QTest::addRow("built-ins take no default or list") << "{{date=today}} {{clipboard:a|b}}" << none
                                                           << "{{date=today}} {{clipboard:a|b}}" << "";
        // A list with no non-empty entry is not a placeholder.
        QTest::addRow("a list without entries") << "{{x:}} {{y: | }}" << none << "{{x:}} {{y: | }}" << "";
        // The first and last braces are left over around a valid {{date}}.
        QTest::addRow("single braces around one") << "{{{date}}}" << none << "{2024-03-09}" << "";
        // The outer pair never closes as a name, but the inner {{time}} is still found and filled.
        QTest::addRow("a placeholder inside broken braces") << "{{a {{time}} b}}" << none
                                                            << "{{a 07:05 b}}" << "";
        QTest::addRow("a closing brace more") << "{{date}}}" << none << "2024-03-09}" << "";

        // The escape.
        QTest::addRow("escaped placeholder") << "\\{{date}} is {{date}}" << none
                                             << "{{date}} is 2024-03-09" << "";
        QTest::addRow("escaped braces alone") << "a \\{{ b" << none << "a {{ b" << "";
        QTest::addRow("an escaped field is not asked") << "\\{{name}}" << none << "{{name}}" << "";
        // Only a backslash directly before "{{" is an escape. Here the escape takes "\{{", and the
        // remaining "{date}}" no longer starts a placeholder.
        QTest::addRow("a backslash elsewhere stays") << "C:\\dir\\{x} \\{{{date}}" << none
                                                     << "C:\\dir\\{x} {{{date}}" << "";
    }

    void fills_the_placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, fields);
        const PromptTemplate tpl(text.toStdString());
        QCOMPARE(describe(tpl.fields()), fields);
        QCOMPARE(QString::fromStdString(tpl.fill(values(typed))), pasted);
        // This ties is_template to whether filling changes the text. An escape alone therefore
        // counts, because filling removes its backslash.
        QCOMPARE(tpl.is_template(), pasted != text);
    }

    // A text without a placeholder is pasted byte for byte, invalid UTF-8 included.
    void text_without_placeholder_is_kept_exactly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("plain") << QByteArray("Please review this code.\r\n\tThanks!");
        QTest::addRow("Chinese and emoji") << QByteArray("请帮我润色 😀 { } }} {{ x }}");
        // The explicit length keeps all nine bytes, including a lead byte cut off at the end and
        // an invalid byte between braces.
        QTest::addRow("invalid bytes") << QByteArray("a\xff{{\xfe}}b\xc3", 9);
        // A leading byte order mark must survive unchanged.
        QTest::addRow("a mark at the start") << QByteArray("\xEF\xBB\xBF开头");
        QTest::addRow("empty") << QByteArray();
    }

    void text_without_placeholder_is_kept_exactly()
    {
        QFETCH(QByteArray, bytes);
        const std::string text = bytes.toStdString();
        const PromptTemplate tpl(text);
        QVERIFY(!tpl.is_template());
        QVERIFY(tpl.fields().empty());
        QCOMPARE(tpl.fill(values({})), text);
    }

    void knows_which_built_ins_it_uses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("clipboard");
        QTest::addColumn<bool>("selection");
        QTest::addRow("none") << "no braces" << false << false;
        QTest::addRow("clipboard") << "{{剪贴板}}" << true << false;
        QTest::addRow("selection") << "x {{Selection}}" << false << true;
        QTest::addRow("both") << "{{选中}}{{clipboard}}" << true << true;
        QTest::addRow("escaped") << "\\{{clipboard}}" << false << false;
        // The escape consumes "\{{", and "{selection}}}" is no placeholder.
        QTest::addRow("escaped, then braces") << "\\{{{selection}}}" << false << false;
        // A spaced name and a built-in with a default are both plain text, so neither counts as a
        // use.
        QTest::addRow("not a placeholder") << "{{ clipboard }} {{selection=x}}" << false << false;
    }

    void knows_which_built_ins_it_uses()
    {
        QFETCH(QString, text);
        QFETCH(bool, clipboard);
        QFETCH(bool, selection);
        const std::string utf8 = text.toStdString();
        QCOMPARE(PromptTemplate(utf8).uses(TemplateSource::Clipboard), clipboard);
        QCOMPARE(PromptTemplate(utf8).uses(TemplateSource::Selection), selection);
        // The free function must agree with the member on the same text.
        QCOMPARE(template_uses(utf8, TemplateSource::Clipboard), clipboard);
        QCOMPARE(template_uses(utf8, TemplateSource::Selection), selection);
    }

    // Where the placeholders lie, for drawing them: byte offsets of each "{{" and its length.
    void finds_where_placeholders_lie()
    {
        // 日 is three bytes in UTF-8, so the first placeholder starts at byte 3. The escaped {{x}}
        // and the spaced {{ b }} are not counted.
        const std::string text = "日{{日期}} \\{{x}} {{a=1}}{{ b }}";
        const PromptTemplate tpl(text);
        QCOMPARE(tpl.placeholders().size(), std::size_t(2));
        QCOMPARE(text.substr(tpl.placeholders()[0].start, tpl.placeholders()[0].length),
                 std::string("{{日期}}"));
        QCOMPARE(text.substr(tpl.placeholders()[1].start, tpl.placeholders()[1].length),
                 std::string("{{a=1}}"));
    }

    // A text of unclosed braces by the hundred thousand: each is judged by what follows it up to
    // the next brace pair, so the field at the very end is still found.
    void many_unclosed_braces()
    {
        std::string text;
        // 200,000 copies of "{{{ " make 800,000 bytes before the one real field.
        for (int i = 0; i < 200000; ++i)
            text += "{{{ ";
        const PromptTemplate tpl(text + "{{x}}");
        QCOMPARE(describe(tpl.fields()), QStringLiteral("x"));
        // Every unclosed brace passes through unchanged, and only the final {{x}} is replaced.
        QCOMPARE(tpl.fill(values({"1"})), text + "1");
    }
};

QTEST_GUILESS_MAIN(TestPromptTemplate)
#include "test_prompt_template.moc"
