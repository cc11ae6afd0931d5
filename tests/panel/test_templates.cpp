#include <QtTest>

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/template_fields_dialog.h"
#include "fakes/fake_clipboard_loan.h"
#include "panel/panel_fixture.h"
#include "popups/preview_popup.h"
#include "ui/pill_label.h"
#include "app/nimbrel_application.h"

using Json = nlohmann::ordered_json;
using Events = std::vector<std::string>;
using Prompts = std::vector<Json>;

namespace {

const Events PASTE = {"press <ctrl>", "press v", "release v", "release <ctrl>"};
const Events COPY = {"press <ctrl>", "press c", "release c", "release <ctrl>"};
const QDateTime AT(QDate(2024, 3, 9), QTime(7, 5, 30));

Json prompt(const std::string& id, const std::string& name, const std::string& content)
{
    return Json{{"id", id},         {"name", name},         {"content", content},
                {"category", "写作"}, {"tags", Json::array()}, {"use_count", 0},
                {"created_at", 1700000000.0}};
}

QString clipboard()
{
    return QGuiApplication::clipboard()->text();
}

// A panel over the given prompts, summoned over the window 42 with "剪贴板里的字" on the
// clipboard, its clock at 2024-03-09 07:05.
struct Fixture : PanelFixture {
    explicit Fixture(const Prompts& prompts, const Json& settings = Json::object())
        : PanelFixture({"写作"}, prompts, settings)
    {
        p->templates()->set_clock([] { return AT; });
        panel->hide();
        QGuiApplication::clipboard()->setText(QStringLiteral("剪贴板里的字"));
        windows.focused = 42;
        panel->toggle_at_cursor();
        QApplication::setActiveWindow(panel.get());
        settle();
        windows.foreground_requests.clear();
    }
    ~Fixture() { close_toasts(); }

    int uses(const std::string& id) const
    {
        const Json file = on_disk();
        for (const Json& record : file["prompts"])
            if (record["id"] == id)
                return record["use_count"].get<int>();
        return -1;
    }

    TemplateFieldsDialog* dialog() const { return p->templates()->dialog(); }
};

}  // namespace

class TestTemplates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QGuiApplication::clipboard()->clear(); }

    // The card's "复制", the preview's "复制" and Enter from the keyboard all fill the template;
    // the clipboard is the one of the summon, not the one of the use.
    void every_use_fills_the_placeholders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addRow("card") << "card";
        QTest::addRow("preview") << "preview";
        QTest::addRow("keyboard") << "keyboard";
    }

    void every_use_fills_the_placeholders()
    {
        QFETCH(QString, path);
        Fixture f(Prompts{prompt("t", "翻译", "{{日期}} {{time}} 翻译：{{clipboard}} \\{{x}}")});
        QGuiApplication::clipboard()->setText(QStringLiteral("copied after the summon"));
        if (path == QLatin1String("card")) {
            cards_of(*f.p).first()->copy_button->click();
        } else if (path == QLatin1String("preview")) {
            f.p->_preview_prompt(QStringLiteral("t"));
            f.p->preview_popup()->_copy_btn->click();
        } else {
            f.panel->setFocus();
            QTest::keyClick(f.panel.get(), Qt::Key_Return);
        }
        QCOMPARE(clipboard(), QStringLiteral("2024-03-09 07:05 翻译：剪贴板里的字 {{x}}"));
        QCOMPARE(f.uses("t"), 1);
        QVERIFY(!f.panel->isVisible());
        f.scheduler.advance_to(160);
        QCOMPARE(f.keys.events, PASTE);
        QCOMPARE(f.windows.foreground_requests, std::vector<nimbrel::WindowId>{42});
    }

    void off_every_prompt_pastes_as_stored()
    {
        const std::string text = "{{日期}} 以{{语气}}回复：{{clipboard}}";
        Fixture f(Prompts{prompt("t", "T", text)}, Json{{"templates", false}});
        auto* snippet = qobject_cast<PillLabel*>(cards_of(*f.p).first()->snippet_label);
        QVERIFY(snippet && !snippet->pills());
        cards_of(*f.p).first()->copy_button->click();
        QVERIFY(!f.dialog());
        QCOMPARE(clipboard(), QString::fromStdString(text));
        QCOMPARE(f.uses("t"), 1);
    }

    // The fields are asked for while the panel is away; nothing is counted or copied before
    // Enter, which pastes the filled text into the window the person came from.
    void fields_are_asked_then_pasted()
    {
        Fixture f(Prompts{prompt("t", "回复助手", "以{{语气:正式|随意}}的语气，把「{{内容}}」译成{{语言=英文}}。（{{语气}}）")});
        cards_of(*f.p).first()->copy_button->click();
        TemplateFieldsDialog* dialog = f.dialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->title_label()->text(), QStringLiteral("回复助手"));
        QVERIFY(!f.panel->isVisible());
        QCOMPARE(f.uses("t"), 0);
        QCOMPARE(clipboard(), QStringLiteral("剪贴板里的字"));
        f.scheduler.advance_to(1000);
        QVERIFY(f.keys.events.empty());

        QCOMPARE(dialog->inputs().size(), 3);
        qobject_cast<QComboBox*>(dialog->inputs()[0])->setCurrentIndex(1);
        qobject_cast<QLineEdit*>(dialog->inputs()[1])->setText(QStringLiteral("你好 😀"));
        QTest::keyClick(dialog->inputs()[2], Qt::Key_Return);
        QCOMPARE(clipboard(), QStringLiteral("以随意的语气，把「你好 😀」译成英文。（随意）"));
        QCOMPARE(f.uses("t"), 1);
        f.scheduler.advance_to(1160);
        QCOMPARE(f.keys.events, PASTE);
        QCOMPARE(f.windows.foreground_requests.back(), nimbrel::WindowId(42));
        QCOMPARE(toast_texts(), QStringList{QStringLiteral("已粘贴")});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!f.dialog());
    }

    void esc_pastes_nothing_and_counts_nothing()
    {
        Fixture f(Prompts{prompt("t", "T", "Dear {{name}}, {{clipboard}}")});
        const QByteArray before = f.on_disk().dump().c_str();
        cards_of(*f.p).first()->copy_button->click();
        QVERIFY(f.dialog());
        QTest::keyClick(f.dialog()->inputs()[0], Qt::Key_Escape);
        f.scheduler.advance_to(2000);
        QVERIFY(f.keys.events.empty());
        QCOMPARE(QByteArray(f.on_disk().dump().c_str()), before);
        QCOMPARE(clipboard(), QStringLiteral("剪贴板里的字"));
        QVERIFY(!f.panel->isVisible());
        QVERIFY(toast_texts().isEmpty());
        // The person is back in the window they came from (after the dialog had the foreground).
        QCOMPARE(f.windows.foreground_requests.size(), std::size_t(2));
        QCOMPARE(f.windows.foreground_requests.back(), nimbrel::WindowId(42));
    }

    // Each field starts with what was entered for its name last, in any prompt.
    void fields_start_with_the_last_values()
    {
        Fixture f(Prompts{prompt("a", "A", "{{语言=英文}} {{tone:formal|casual}}"), prompt("b", "B", "{{语言}}!")});
        f.p->_use_prompt(QStringLiteral("a"));
        qobject_cast<QLineEdit*>(f.dialog()->inputs()[0])->setText(QStringLiteral("日语"));
        qobject_cast<QComboBox*>(f.dialog()->inputs()[1])->setCurrentIndex(1);
        f.dialog()->accept();
        QCOMPARE(clipboard(), QStringLiteral("日语 casual"));
        f.scheduler.advance_to(500);

        f.panel->toggle_at_cursor();
        f.p->_use_prompt(QStringLiteral("b"));
        QCOMPARE(qobject_cast<QLineEdit*>(f.dialog()->inputs()[0])->text(), QStringLiteral("日语"));
        f.dialog()->accept();
        QCOMPARE(clipboard(), QStringLiteral("日语!"));
        f.panel->toggle_at_cursor();
        f.p->_use_prompt(QStringLiteral("a"));
        QCOMPARE(qobject_cast<QComboBox*>(f.dialog()->inputs()[1])->currentText(), QStringLiteral("casual"));
    }

    // A summon while the fields are asked for closes the dialog: nothing is pasted.
    void a_summon_closes_the_dialog()
    {
        Fixture f(Prompts{prompt("t", "T", "{{x}}")});
        f.p->_use_prompt(QStringLiteral("t"));
        QPointer<TemplateFieldsDialog> dialog = f.dialog();
        QVERIFY(dialog);
        f.panel->toggle_at_cursor();
        QVERIFY(f.panel->isVisible());
        QVERIFY(!dialog || !dialog->isVisible());
        f.scheduler.advance_to(1000);
        QVERIFY(f.keys.events.empty());
        QCOMPARE(f.uses("t"), 0);
    }

    // Where the system keeps a selection (X11's PRIMARY) it is read at the summon: what is
    // selected later, in the panel itself for one, does not count.
    void the_selection_is_the_one_of_the_summon()
    {
        std::vector<Json> prompts = {prompt("t", "T", "Review: {{selection}}")};
        PanelFixture f(std::vector<std::string>{"写作"}, prompts);
        QString selected = QStringLiteral("int main() {}");
        int reads = 0;
        f.p->templates()->set_selection_reader([&]() -> std::optional<QString> {
            ++reads;
            return selected;
        });
        f.panel->hide();
        f.panel->toggle_at_cursor();
        QCOMPARE(reads, 1);
        selected = QStringLiteral("selected in the search field");
        cards_of(*f.p).first()->copy_button->click();
        QCOMPARE(clipboard(), QStringLiteral("Review: int main() {}"));
        QCOMPARE(reads, 1);
        close_toasts();
    }

    // A library without such a placeholder reads neither the selection nor the clipboard at the
    // summon (another program's clipboard makes the summon wait for it).
    void a_summon_reads_only_what_the_library_uses()
    {
        PanelFixture f(std::vector<std::string>{"写作"}, {prompt("t", "T", "{{date}} {{name}}")});
        int reads = 0;
        f.p->templates()->set_selection_reader([&]() -> std::optional<QString> {
            ++reads;
            return QString();
        });
        f.panel->hide();
        f.panel->toggle_at_cursor();
        QCOMPARE(reads, 0);
        // An edit that adds one is seen by the next summon.
        f.dm->edit_prompt("t", "T", "写作", "{{selection}}", std::nullopt);
        f.panel->hide();
        f.panel->toggle_at_cursor();
        QCOMPARE(reads, 1);
    }

    // Where the system keeps no selection (Windows), it is taken from the window once it has the
    // focus back, and only then does the text go on the clipboard.
    void the_selection_is_taken_after_the_focus_is_back_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("pasted");
        QTest::addRow("something selected") << true << "Review: 选中的代码";
        QTest::addRow("nothing selected") << false << "Review: ";
    }

    void the_selection_is_taken_after_the_focus_is_back()
    {
        QFETCH(bool, selected);
        QFETCH(QString, pasted);
        Fixture f(Prompts{prompt("t", "T", "Review: {{选中}}")});
        nimbrel::FakeClipboardLoan loan;
        loan.copied = "选中的代码";
        loan.copied_yet = [&] { return selected && f.keys.events.size() >= 4; };
        f.panel->set_clipboard_loan(&loan);
        f.windows.focused = 7;
        cards_of(*f.p).first()->copy_button->click();
        QCOMPARE(f.uses("t"), 1);
        QCOMPARE(clipboard(), QStringLiteral("剪贴板里的字"));
        f.scheduler.advance_to(1000);
        QCOMPARE(clipboard(), pasted);
        Events expected = COPY;
        expected.insert(expected.end(), PASTE.begin(), PASTE.end());
        QCOMPARE(f.keys.events, expected);
        QCOMPARE(f.windows.foreground_requests, std::vector<nimbrel::WindowId>{42});
    }

    // The snippet and the preview draw the placeholders as pills while the setting is on.
    void placeholders_are_seen_before_use()
    {
        Fixture f(Prompts{prompt("t", "T", "以{{语气}}的语气回复：{{选中}}"), prompt("p", "P", "plain text")});
        const QList<PromptItem*> cards = cards_of(*f.p);
        auto* snippet = qobject_cast<PillLabel*>(cards[0]->snippet_label);
        QVERIFY(snippet && snippet->pills());
        QCOMPARE(snippet->pill_rects().size(), 2);
        QVERIFY(qobject_cast<PillLabel*>(cards[1]->snippet_label)->pill_rects().isEmpty());
        f.p->_preview_prompt(QStringLiteral("t"));
        auto* shown = qobject_cast<PillLabel*>(f.p->preview_popup()->label);
        QVERIFY(shown && shown->pills());
        QCOMPARE(shown->pill_rects().size(), 2);
    }
};

// The program's own application object, so that an exception escaping a slot meets the crash
// capture as it would in Nimbrel.
int main(int argc, char** argv)
{
    NimbrelApplication app(argc, argv);
    TestTemplates test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_templates.moc"
