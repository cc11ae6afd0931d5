/*
 * Checks the dialog that asks for a template's field values: which inputs it builds and what they
 * start with, how keys move the focus, accept and reject, and where the window lands near the
 * pointer. Each test builds a TemplateFieldsDialog from a field list and a map of remembered
 * values. It reads the dialog back through inputs(), card() and title_label(), and drives it with
 * key presses once it is shown active. The placement test calls dialog_position_at directly with
 * fixed sizes, so it needs no window.
 */
#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/template_fields_dialog.h"

using nimbrel::TemplateField;
using Remembered = std::map<std::string, std::string>;
// Registering the map type lets QFETCH carry it as a column of the data tables.
Q_DECLARE_METATYPE(Remembered)

namespace {

// Each entry is a name, a default and a list of choices; the first test checks that a non-empty
// list makes a drop-down and an empty one a line.
const std::vector<TemplateField> FIELDS = {
    {"语气", "正式", {"正式", "随意", "幽默"}},
    {"目标语言", "英文", {}},
    {"备注", "", {}},
};

// Any input that is not a QLineEdit is read as a QComboBox.
QString shown(QWidget* input)
{
    if (auto* line = qobject_cast<QLineEdit*>(input))
        return line->text();
    return qobject_cast<QComboBox*>(input)->currentText();
}

// The values follow the order of inputs(), so comparing them also checks the order of the fields.
QStringList shown_values(const TemplateFieldsDialog& dialog)
{
    QStringList values;
    for (QWidget* input : dialog.inputs())
        values << shown(input);
    return values;
}

// Shows the dialog active, as the use shows it.
void show_active(TemplateFieldsDialog& dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Waiting for activation lets the focus checks that follow see the dialog's own focus widget.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

}  // namespace

class TestTemplateFieldsDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One line per field in order, a drop-down for a list; each starts with the value entered
    // last for its name, else its default (a remembered value that is no entry of the list is
    // passed over).
    void lines_start_with_the_last_value_or_the_default_data()
    {
        QTest::addColumn<Remembered>("remembered");
        QTest::addColumn<QStringList>("values");
        QTest::addRow("defaults") << Remembered{} << QStringList{"正式", "英文", ""};
        QTest::addRow("remembered") << Remembered{{"语气", "幽默"}, {"目标语言", "日语"}, {"备注", "简短"}}
                                    << QStringList{"幽默", "日语", "简短"};
        // "生气" is not one of the choices for 语气, so its default 正式 stays; "其他" names no field and
        // changes nothing.
        QTest::addRow("remembered, not in the list") << Remembered{{"语气", "生气"}, {"其他", "x"}}
                                                     << QStringList{"正式", "英文", ""};
    }

    void lines_start_with_the_last_value_or_the_default()
    {
        QFETCH(Remembered, remembered);
        QFETCH(QStringList, values);
        TemplateFieldsDialog dialog(QStringLiteral("翻译助手"), FIELDS, remembered);
        QCOMPARE(dialog.title_label()->text(), QStringLiteral("翻译助手"));
        // The width is the class constant WIDTH, whatever the title or fields.
        QCOMPARE(dialog.width(), TemplateFieldsDialog::WIDTH);
        QCOMPARE(dialog.inputs().size(), 3);
        QVERIFY(qobject_cast<QComboBox*>(dialog.inputs()[0]));
        // The drop-down holds exactly the three choices of 语气.
        QCOMPARE(qobject_cast<QComboBox*>(dialog.inputs()[0])->count(), 3);
        QVERIFY(qobject_cast<QLineEdit*>(dialog.inputs()[1]));
        QVERIFY(qobject_cast<QLineEdit*>(dialog.inputs()[2]));
        QCOMPARE(shown_values(dialog), values);
        QStringList names;
        // Every label in the card except the title must be a field name, so any extra label makes
        // the comparison fail.
        for (QLabel* label : dialog.card()->findChildren<QLabel*>())
            if (label != dialog.title_label())
                names << label->text();
        QCOMPARE(names, (QStringList{"语气", "目标语言", "备注"}));
        QStringList buttons;
        for (QPushButton* button : dialog.card()->findChildren<QPushButton*>())
            buttons << button->text();
        // The card holds exactly the two buttons, 取消 and then 粘贴.
        QCOMPARE(buttons, (QStringList{"取消", "粘贴"}));
    }

    // The first field has the focus, and typing replaces its value; Tab and Shift+Tab go from
    // field to field, past the buttons.
    void tab_moves_between_the_fields()
    {
        // The fields are a line with a default, a drop-down with an empty default, and a second
        // line.
        const std::vector<TemplateField> fields = {{"name", "Ann", {}}, {"tone", "", {"a", "b"}}, {"x", "1", {}}};
        TemplateFieldsDialog dialog(QStringLiteral("t"), fields, {});
        show_active(dialog);
        QCOMPARE(QApplication::focusWidget(), dialog.inputs()[0]);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Bob"));
        // "Bob" rather than "AnnBob" shows that the default was selected when the dialog opened,
        // so the typing replaced it.
        QCOMPARE(shown(dialog.inputs()[0]), QStringLiteral("Bob"));
        // Starting from field 0, Tab goes to 1, then 2, then wraps to 0 and 1, and never stops on
        // a button.
        const int order[] = {1, 2, 0, 1};
        for (int next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), dialog.inputs()[next]);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), dialog.inputs()[0]);
        // A field reached by Tab has its value selected too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Two Tabs from field 0 reach field 2, and typing "2" replaces its "1".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
        QCOMPARE(shown(dialog.inputs()[2]), QStringLiteral("2"));
    }

    void enter_accepts_from_any_field_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("key");
        QTest::addRow("a line, Return") << 1 << int(Qt::Key_Return);
        QTest::addRow("a line, Enter of the keypad") << 2 << int(Qt::Key_Enter);
        // Index 0 is the drop-down, so Return must also accept from a list.
        QTest::addRow("a list") << 0 << int(Qt::Key_Return);
    }

    void enter_accepts_from_any_field()
    {
        QFETCH(int, field);
        QFETCH(int, key);
        TemplateFieldsDialog dialog(QStringLiteral("t"), FIELDS, {});
        show_active(dialog);
        dialog.inputs()[field]->setFocus();
        // Index 2 of the choices is 幽默.
        qobject_cast<QComboBox*>(dialog.inputs()[0])->setCurrentIndex(2);
        // The emoji lies outside the Basic Multilingual Plane, so this checks that the value
        // survives the trip into a UTF-8 std::string.
        qobject_cast<QLineEdit*>(dialog.inputs()[2])->setText(QStringLiteral("请简短 😀"));
        QTest::keyClick(dialog.inputs()[field], Qt::Key(key));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        // values() gives the texts in field order; field 1 keeps its default 英文.
        QCOMPARE(dialog.values(), (std::vector<std::string>{"幽默", "英文", "请简短 😀"}));
    }

    void esc_and_cancel_reject_data()
    {
        QTest::addColumn<bool>("esc");
        QTest::addRow("Esc") << true;
        QTest::addRow("取消") << false;
    }

    void esc_and_cancel_reject()
    {
        QFETCH(bool, esc);
        TemplateFieldsDialog dialog(QStringLiteral("t"), FIELDS, {});
        show_active(dialog);
        if (esc) {
            QTest::keyClick(dialog.inputs()[1], Qt::Key_Escape);
        } else {
            // The test clicks the button by its text, so renaming 取消 breaks it.
            for (QPushButton* button : dialog.card()->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("取消"))
                    button->click();
        }
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }

    // The card's corner at the pointer, the window held inside the screen.
    void placed_at_the_pointer_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("corner");
        // The window's top-left is 16 up and to the left of the pointer: (300, 200) gives (284,
        // 184).
        QTest::addRow("room enough") << QPoint(300, 200) << QPoint(284, 184);
        // 1270 - 16 would let the 440-wide window overflow the 1280 screen, so x is pulled back to
        // 1280 - 440 = 840 and y keeps 184.
        QTest::addRow("near the right edge") << QPoint(1270, 200) << QPoint(1280 - 440, 184);
        // y is pulled up to 800 - 300 = 500 so the 300-high window ends on the bottom edge.
        QTest::addRow("near the bottom") << QPoint(300, 790) << QPoint(284, 800 - 300);
        // (2 - 16, 3 - 16) is negative, so both coordinates are clamped to the screen's origin.
        QTest::addRow("in the corner") << QPoint(2, 3) << QPoint(0, 0);
    }

    void placed_at_the_pointer()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, corner);
        // The arguments are the pointer, the window size, the offset of 16 and the screen
        // rectangle.
        QCOMPARE(dialog_position_at(pointer, QSize(440, 300), 16, QRect(0, 0, 1280, 800)), corner);
    }
};

// The class is declared in this .cpp, so its moc output has to be included here.
QTEST_MAIN(TestTemplateFieldsDialog)
#include "test_template_fields_dialog.moc"
