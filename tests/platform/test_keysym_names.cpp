#include <QtTest>

#include <X11/keysym.h>

#include "platform/x11/keysym_names.h"

using nimbrel::platform::Key;
using nimbrel::platform::KeyName;

namespace {

// "<none>" when the table has no name for the symbol.
QString text(const std::optional<Key>& key)
{
    return key ? QString::fromStdString(nimbrel::platform::key_text(*key)) : QStringLiteral("<none>");
}

}  // namespace

class TestKeysymNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modifiers_data()
    {
        QTest::addColumn<qulonglong>("keysym");
        QTest::addColumn<QString>("expected");
        QTest::addRow("left alt") << qulonglong(XK_Alt_L) << "<alt_l>";
        QTest::addRow("right alt") << qulonglong(XK_Alt_R) << "<alt_r>";
        QTest::addRow("AltGr is the right alt") << qulonglong(XK_ISO_Level3_Shift) << "<alt_r>";
        QTest::addRow("left ctrl") << qulonglong(XK_Control_L) << "<ctrl_l>";
        QTest::addRow("right ctrl") << qulonglong(XK_Control_R) << "<ctrl_r>";
        QTest::addRow("left shift") << qulonglong(XK_Shift_L) << "<shift_l>";
        QTest::addRow("right shift") << qulonglong(XK_Shift_R) << "<shift_r>";
        // Only Alt, Ctrl and Shift get a modifier Key; Meta, Super and plain letters give nothing.
        QTest::addRow("meta is no modifier of ours") << qulonglong(XK_Meta_L) << "<none>";
        QTest::addRow("super is no modifier of ours") << qulonglong(XK_Super_L) << "<none>";
        QTest::addRow("a letter") << qulonglong(XK_a) << "<none>";
    }
    void modifiers()
    {
        QFETCH(qulonglong, keysym);
        QFETCH(QString, expected);
        QCOMPARE(text(nimbrel::platform::modifier_key_of(keysym)), expected);
    }

    void keys_data()
    {
        QTest::addColumn<qulonglong>("keysym");
        QTest::addColumn<QString>("expected");
        QTest::addRow("space") << qulonglong(XK_space) << "<space>";
        // Keypad variants give the same names as their main-keyboard keys.
        QTest::addRow("keypad space") << qulonglong(XK_KP_Space) << "<space>";
        QTest::addRow("return") << qulonglong(XK_Return) << "<enter>";
        QTest::addRow("keypad enter") << qulonglong(XK_KP_Enter) << "<enter>";
        // ISO_Left_Tab, which Shift+Tab produces, still reads as tab.
        QTest::addRow("shift tab is tab") << qulonglong(XK_ISO_Left_Tab) << "<tab>";
        QTest::addRow("escape") << qulonglong(XK_Escape) << "<esc>";
        QTest::addRow("keypad delete") << qulonglong(XK_KP_Delete) << "<delete>";
        QTest::addRow("next is page down") << qulonglong(XK_Next) << "<page_down>";
        QTest::addRow("keypad up") << qulonglong(XK_KP_Up) << "<up>";
        QTest::addRow("print") << qulonglong(XK_Print) << "<print>";
        QTest::addRow("first function key") << qulonglong(XK_F1) << "<f1>";
        QTest::addRow("last function key") << qulonglong(XK_F12) << "<f12>";
        // Function keys are named only from f1 to f12.
        QTest::addRow("F13 has no name") << qulonglong(XK_F13) << "<none>";
        // Keypad digits and operators become their plain characters.
        QTest::addRow("keypad digit") << qulonglong(XK_KP_7) << "7";
        QTest::addRow("keypad plus") << qulonglong(XK_KP_Add) << "+";
        QTest::addRow("keypad separator") << qulonglong(XK_KP_Separator) << ",";
        // ASCII keysyms equal their character codes, so XK_space + 1 is "!".
        QTest::addRow("first printable") << qulonglong(XK_space + 1) << "!";
        QTest::addRow("tilde, last ASCII") << qulonglong(XK_asciitilde) << "~";
        QTest::addRow("lower letter") << qulonglong(XK_h) << "h";
        // Latin-1 keysyms equal their code points, so XK_nobreakspace gives U+00A0.
        QTest::addRow("Latin-1 no-break space") << qulonglong(XK_nobreakspace) << "\u00a0";
        QTest::addRow("Latin-1 y diaeresis") << qulonglong(XK_ydiaeresis) << "\u00ff";
        // Unicode keysyms are 0x01000000 plus the code point: 0x01004e2d gives U+4E2D and
        // 0x0110ffff gives U+10FFFF.
        QTest::addRow("Unicode symbol") << qulonglong(0x01004e2d) << "\u4e2d";
        QTest::addRow("Unicode symbol, last plane") << qulonglong(0x0110ffff) << "\U0010ffff";
        // 0x010000ff would be U+00FF in the Unicode form, but key_of accepts that form only above
        // Latin-1.
        QTest::addRow("Unicode range starts above Latin-1") << qulonglong(0x010000ff) << "<none>";
        QTest::addRow("control code") << qulonglong(0x1f) << "<none>";
        QTest::addRow("between ASCII and Latin-1") << qulonglong(0x9f) << "<none>";
        QTest::addRow("volume key") << qulonglong(0x1008ff11) << "<none>";
        // Zero is NoSymbol and gets no Key.
        QTest::addRow("no symbol") << qulonglong(0) << "<none>";
    }
    void keys()
    {
        QFETCH(qulonglong, keysym);
        QFETCH(QString, expected);
        QCOMPARE(text(nimbrel::platform::key_of(keysym)), expected);
    }
};

QTEST_GUILESS_MAIN(TestKeysymNames)
#include "test_keysym_names.moc"
