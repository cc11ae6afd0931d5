/*
 * Tests md_to_html, which turns Markdown prompt text into HTML paragraphs, and md_to_label_html,
 * the form handed to a QLabel. Expected output is assembled from helpers, each writing one block
 * kind's exact markup, joined by line feeds. The label form is checked against label_form, which
 * rewrites the same expected HTML by string substitution, so one data table serves both
 * converters. The inline converter _inline is tested on its own for escaping and emphasis pairing,
 * and a last test checks that markup in the input only ever comes out escaped.
 */
#include <QtTest>

#include "popups/md_to_html.h"

// Expected elements, written out as the label receives them.
namespace {

// The blank-line element: a zero-margin paragraph holding a non-breaking space at an 8 px line
// height; it is also the whole output for empty input.
const QString BLANK = QStringLiteral("<p style=\"margin:0; line-height:8px;\">&nbsp;</p>");
const QString RULE =
    QStringLiteral("<hr style=\"border:none; border-top:1px solid #E5E5E5; margin:8px 0;\">");

// The input line is kept as written, leading and trailing spaces included.
QString plain(const QString& html)
{
    return QStringLiteral("<p style=\"margin:3px 0;\">") + html + QStringLiteral("</p>");
}

// Per blocks_data, levels 1 to 6 give sizes 22, 19, 17, 15, 14 and 13 px.
QString heading(int size, const QString& html)
{
    return QStringLiteral("<p style=\"font-size:%1px; font-weight:700; margin:8px 0 4px 0;\">")
               .arg(size) +
           html + QStringLiteral("</p>");
}

// Per blocks_data the left margin is 16 px with no indent or a tab, 32 with two or three spaces,
// and 48 with four.
QString bullet(int margin, const QString& html)
{
    return QStringLiteral("<p style=\"margin:2px 0 2px %1px;\">\u2022 ").arg(margin) + html +
           QStringLiteral("</p>");
}

// The digits are kept as written: leading zeros, full-width digits and digits beyond the BMP.
QString numbered(int margin, const QString& digits, const QString& html)
{
    return QStringLiteral("<p style=\"margin:2px 0 2px %1px;\">").arg(margin) + digits +
           QStringLiteral(". ") + html + QStringLiteral("</p>");
}

// The code block's opening tag; its content is escaped but otherwise verbatim, line feeds
// included.
const QString CODE_OPEN = QStringLiteral(
    "<pre style=\"background:#F5F5F5; padding:10px 14px; border-radius:6px; "
    "font-size:13px; font-family:Consolas,monospace; white-space:pre-wrap; "
    "color:#111111; border:1px solid #E5E5E5;\">");

QString code_block(const QString& content)
{
    return CODE_OPEN + content + QStringLiteral("</pre>");
}

// The label's forms of the rule and of the code block: one-cell tables whose borders Qt draws.
const QString LABEL_RULE = QStringLiteral(
    "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin:8px 0; "
    "border-collapse:collapse;\"><tr><td style=\"font-size:1px; border-top:1px solid "
    "#E5E5E5;\"></td></tr></table>");
const QString LABEL_CODE_OPEN = QStringLiteral(
    "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin:6px 0; "
    "border-collapse:collapse;\"><tr><td style=\"background:#F5F5F5; padding:10px 14px; "
    "border:1px solid #E5E5E5;\"><pre style=\"line-height:160%; margin:0; font-size:13px; "
    "font-family:Consolas,monospace; white-space:pre-wrap; color:#111111;\">");

// What the label receives for a text whose elements `html` gives: every paragraph but the
// blank line spaces its lines too.
QString label_form(QString html)
{
    // BLANK is swapped for a \x01 mark before the line-height insertion and restored after, so
    // only the blank paragraph keeps its own style; RULE, CODE_OPEN and </pre> are replaced by
    // their table forms first.
    const QString blank_mark = QStringLiteral("\x01");
    return html.replace(RULE, LABEL_RULE)
        .replace(CODE_OPEN, LABEL_CODE_OPEN)
        .replace(QStringLiteral("</pre>"), QStringLiteral("</pre></td></tr></table>"))
        .replace(BLANK, blank_mark)
        .replace(QStringLiteral("<p style=\""), QStringLiteral("<p style=\"line-height:160%; "))
        .replace(blank_mark, BLANK);
}

// Its content is escaped, and per inline_rules emphasis markers inside it still convert.
QString code_span(const QString& content)
{
    return QStringLiteral("<code style=\"background:#F0F0F0; padding:1px 5px; border-radius:3px; "
                          "font-size:13px; font-family:Consolas,monospace;\">") +
           content + QStringLiteral("</code>");
}

// Elements are separated by a single line feed, as the converter writes them.
QString lines(const QStringList& elements)
{
    return elements.join(QLatin1Char('\n'));
}

// U+1D7D5 MATHEMATICAL BOLD DIGIT SEVEN: a decimal digit outside the Basic Multilingual Plane.
const QString BOLD_SEVEN = QString::fromUcs4(U"\U0001D7D5");
// U+20000, a CJK ideograph outside the Basic Multilingual Plane: a word character.
const QString CJK_EXT_B = QString::fromUcs4(U"\U00020000");

}  // namespace

class TestMdToHtml : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blocks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");

        // Empty text counts as one empty line and yields one blank element.
        QTest::addRow("empty text") << QString() << BLANK;
        QTest::addRow("two plain lines") << "one\ntwo" << lines({plain("one"), plain("two")});
        QTest::addRow("blank line between")
            << "one\n\ntwo" << lines({plain("one"), BLANK, plain("two")});
        QTest::addRow("white space only is blank")
            << QStringLiteral("a\n \t\u3000\u00A0\nb") << lines({plain("a"), BLANK, plain("b")});
        // A trailing line feed yields a final empty line, hence a closing BLANK.
        QTest::addRow("trailing line feed") << "a\n" << lines({plain("a"), BLANK});
        QTest::addRow("plain line keeps its indent") << "  x  " << plain("  x  ");

        // A lone fence yields an empty string, while two fences yield an empty code block.
        QTest::addRow("lone fence") << "```" << QString();
        QTest::addRow("two fences") << "```\n```" << code_block(QString());
        QTest::addRow("language dropped, indent kept")
            << "```python\na<b\n  c\n```" << code_block("a&lt;b\n  c");
        // An unclosed fence takes the following lines as code; with no line after it, as in the
        // next row, the fence is dropped entirely.
        QTest::addRow("unclosed fence with a line") << "```\nx" << code_block("x");
        QTest::addRow("unclosed fence at the end") << "a\n```" << plain("a");
        // An opening fence may be indented and longer than three back-quotes, and the closing
        // fence may carry trailing text.
        QTest::addRow("four back-quotes and an indented fence")
            << "  ````js\nx\n ``` trailing\nafter"
            << lines({code_block("x"), plain("after")});
        QTest::addRow("code keeps markers and blank lines")
            << "```\n**b**\n\n# h\n- i\n```" << code_block("**b**\n\n# h\n- i");
        // Only line feeds split lines, so a carriage return stays in the code, yet "```\r" still
        // closes the block.
        QTest::addRow("code line with CR") << "```\r\nx\r\n```\r" << code_block("x\r");

        // Heading text is what follows the whitespace after the hashes; trailing spaces stay, as
        // the level 3 row shows.
        QTest::addRow("hash and space") << "# " << heading(22, QString());
        QTest::addRow("level 1") << "# One" << heading(22, "One");
        QTest::addRow("level 2") << "## Two" << heading(19, "Two");
        QTest::addRow("level 3 keeps trailing spaces") << "###   Title  " << heading(17, "Title  ");
        QTest::addRow("level 4") << "####\tFour" << heading(15, "Four");
        QTest::addRow("level 5") << "##### Five" << heading(14, "Five");
        QTest::addRow("level 6") << "###### Six" << heading(13, "Six");
        // Seven hashes, no whitespace after the hash, or an indent before it leaves the line
        // plain.
        QTest::addRow("seven hashes") << "####### Seven" << plain("####### Seven");
        QTest::addRow("hash then text") << "#tag" << plain("#tag");
        QTest::addRow("indented hash") << " # x" << plain(" # x");
        QTest::addRow("code span heading")
            << "#### `a*b*`" << heading(15, code_span("a<i>b</i>"));

        // A rule is three or more of one marker kind, with surrounding spaces allowed.
        QTest::addRow("dashes") << "---" << RULE;
        QTest::addRow("asterisks") << "***" << RULE;
        QTest::addRow("underscores") << "____" << RULE;
        QTest::addRow("dashes in spaces") << "  ---  " << RULE;
        QTest::addRow("two dashes") << "--" << plain("--");
        QTest::addRow("mixed kinds") << "-*-" << plain("-*-");
        // "- - -" is an item whose text is "- -"; in "* * *" the item text "* *" pairs its
        // asterisks into italics around a space.
        QTest::addRow("spaced dashes") << "- - -" << bullet(16, "- -");
        QTest::addRow("spaced asterisks") << "* * *" << bullet(16, "<i> </i>");

        QTest::addRow("dash item") << "- item" << bullet(16, "item");
        QTest::addRow("plus item") << "+ item" << bullet(16, "item");
        QTest::addRow("empty item") << "- " << bullet(16, QString());
        QTest::addRow("three spaces") << "   - item" << bullet(32, "item");
        QTest::addRow("tab") << "\t- item" << bullet(16, "item");
        QTest::addRow("four spaces") << "    * deep" << bullet(48, "deep");
        QTest::addRow("item text after the space run") << "-   **b**" << bullet(16, "<b>b</b>");
        // A bullet marker needs whitespace after it.
        QTest::addRow("no space after marker") << "-item" << plain("-item");

        QTest::addRow("numbered") << "1. one" << numbered(16, "1", "one");
        QTest::addRow("leading zero") << "07. x" << numbered(16, "07", "x");
        QTest::addRow("indented numbered") << "  12.  x" << numbered(32, "12", "x");
        QTest::addRow("full-width digit")
            << QStringLiteral("\uFF11. \u5168\u89D2") << numbered(16, QStringLiteral("\uFF11"),
                                                                  QStringLiteral("\u5168\u89D2"));
        QTest::addRow("digit beyond the BMP")
            << BOLD_SEVEN + ". x" << numbered(16, BOLD_SEVEN, "x");
        // A numbered item needs digits, a full stop and then whitespace.
        QTest::addRow("decimal number") << "1.5 apples" << plain("1.5 apples");
        QTest::addRow("no space after full stop") << "1.item" << plain("1.item");

        QTest::addRow("rule with CR") << "---\r" << RULE;
        QTest::addRow("heading with CR") << "# T\r\nx" << lines({heading(22, "T\r"), plain("x")});
        QTest::addRow("plain line with CR") << "a\r\nb" << lines({plain("a\r"), plain("b")});
        // A carriage return without a line feed does not end the line.
        QTest::addRow("lone CR does not split") << "a\rb" << plain("a\rb");
    }

    void blocks()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(nimbrel::md_to_html(text), html);
    }

    // The label's form: the same elements, but for the rule and the code block.
    void label_blocks_data() { blocks_data(); }
    // Expected output passes through label_form, so a change to one helper's markup updates both
    // checks.
    void label_blocks()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(nimbrel::md_to_label_html(text), label_form(html));
    }

    void inline_rules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");

        // & is escaped along with < and >, and quotes are left alone; an existing entity is not
        // recognised, so "&lt;" becomes "&amp;lt;".
        QTest::addRow("escaping order") << "a < b && c > \"d\"" << "a &lt; b &amp;&amp; c &gt; \"d\"";
        QTest::addRow("entity stays text") << "&lt;" << "&amp;lt;";
        QTest::addRow("code span") << "run `ls -l` now" << "run " + code_span("ls -l") + " now";
        // A code span does not shield its content: "a*b*c" inside still gains italics.
        QTest::addRow("code span does not protect") << "`a*b*c`" << code_span("a<i>b</i>c");
        QTest::addRow("empty back-quotes") << "``" << "``";
        // "``" is empty so stays literal; its second back-quote then pairs with the third around "
        // ", leaving "x`".
        QTest::addRow("empty pair then span") << "`` `x`" << "`" + code_span(" ") + "x`";
        QTest::addRow("bold before italics") << "**a** and *b*" << "<b>a</b> and <i>b</i>";
        // Bold is paired first: "**" + "*x" + "**" gives "<b>*x</b>*", whose asterisks then pair
        // into italics across the </b>.
        QTest::addRow("crossing tags") << "***x***" << "<b><i>x</b></i>";
        QTest::addRow("shortest content") << "*a*b*" << "<i>a</i>b*";
        // A single asterisk pairs with the first one and its content may begin with another
        // asterisk.
        QTest::addRow("asterisk content") << "**a*" << "<i>*a</i>";
        QTest::addRow("two asterisks alone") << "**" << "**";
        QTest::addRow("lone markers") << "a * b _ c ~ d" << "a * b _ c ~ d";
        // A doubled underscore pairs inside a word, a single one only with no word character
        // outside it.
        QTest::addRow("underscore bold inside a word") << "x__y__z" << "x<b>y</b>z";
        QTest::addRow("underscore italics") << "(_it_)" << "(<i>it</i>)";
        QTest::addRow("snake case") << "snake_case_name" << "snake_case_name";
        QTest::addRow("between Chinese")
            << QStringLiteral("\u4E2D_\u6587_\u5B57") << QStringLiteral("\u4E2D_\u6587_\u5B57");
        QTest::addRow("after a character beyond the BMP") << CJK_EXT_B + "_x_" << CJK_EXT_B + "_x_";
        // The middle underscore cannot close because a word character follows it, so the last one
        // does.
        QTest::addRow("closing underscore before a word character") << "_a_b_" << "<i>a_b</i>";
        QTest::addRow("strike-through") << "~~gone~~ ~~" << "<s>gone</s> ~~";
        QTest::addRow("markers inside tags") << "**`x`**" << "<b>" + code_span("x") + "</b>";
        // No pair spans a line feed.
        QTest::addRow("no pair across lines") << "*a\nb*" << "*a\nb*";
    }

    void inline_rules()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(nimbrel::_inline(text), html);
    }

    // Whatever a prompt holds, every "<" that reaches the label is one the converter wrote.
    void markup_in_prompts_is_escaped()
    {
        // The same markup string goes into each block kind: heading, plain line, bullet, numbered
        // item, code span and, after a fence with text in the language position, a code block.
        const QString attack = QStringLiteral("<img src=x onerror=alert(1)>&<b>");
        const QString escaped = QStringLiteral("&lt;img src=x onerror=alert(1)&gt;&amp;&lt;b&gt;");
        const QString text = QStringList({"# " + attack, attack, "- " + attack, "3. " + attack,
                                          "`" + attack + "`", "```" + attack, attack, "```"})
                                 .join('\n');
        const QString html = nimbrel::md_to_html(text);
        QCOMPARE(html, lines({heading(22, escaped), plain(escaped), bullet(16, escaped),
                              numbered(16, "3", escaped), plain(code_span(escaped)),
                              code_block(escaped)}));
        // No raw tag from the input survives.
        QVERIFY(!html.contains(QStringLiteral("<img")));
        QCOMPARE(nimbrel::md_to_label_html(text), label_form(html));
    }
};

// No GUI application is needed, since only string functions are tested.
QTEST_GUILESS_MAIN(TestMdToHtml)
#include "test_md_to_html.moc"
