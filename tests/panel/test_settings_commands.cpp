/*
 * Tests the panel's settings commands through PanelFixture. It covers how each way of closing the
 * settings dialog treats the settings, the font scale and the follow-up import or export file
 * dialog, that the gear opens the dialog, that a zoom change resizes the panel while the dialog is
 * open, and how choosing a hotkey re-arms a HotkeyListener built on a FakeInputHook. Dialogs are
 * answered by modal_driver::when_shown callbacks that run while the dialog is shown. State seen
 * during the dialog is captured into locals and asserted after _open_settings returns. Hotkey
 * tests open a temporary error log so that failures from the listener land in a file the test can
 * read.
 */
#include <QtTest>

#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QToolButton>

#include "base/error_log.h"
#include "dialogs/modal_driver.h"
#include "dialogs/settings_dialog.h"
#include "fakes/input_hook_fake.h"
#include "hotkey/hotkey_listener.h"
#include "panel/panel_fixture.h"
#include "ui/toast.h"

using Json = nlohmann::ordered_json;
using nimbrel::platform::FakeInputHook;
using nimbrel::platform::Key;
using nimbrel::platform::KeyName;

// Lets settings objects be a data column of re_arming.
Q_DECLARE_METATYPE(Json)

namespace {

// Label text of every toast currently in Toast::_active_toasts, in that list's order.
QStringList toasts()
{
    QStringList texts;
    for (const Toast* toast : Toast::_active_toasts)
        texts << toast->label->text();
    return texts;
}

// First push button anywhere under w whose text matches exactly, or null if there is none.
QPushButton* button(QWidget* w, const QString& text)
{
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Reads the whole file as UTF-8; if the file cannot be opened, readAll yields nothing and the
// result is an empty string.
QString read_file(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

}  // namespace

class TestSettingsCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Without this, toasts left over from one test would still be in _active_toasts when the next
    // test inspects them.
    void cleanup() { close_toasts(); }

    void ways_out_of_the_settings_data()
    {
        QTest::addColumn<QString>("way");  // a button of the dialog, or "" for Esc
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("file_dialog");  // the title of the file dialog that follows
        QTest::addRow("保存设置") << "保存设置" << true << "";
        QTest::addRow("×") << "×" << false << "";
        QTest::addRow("Esc") << "" << false << "";
        // Import and export save the settings first and then open a file dialog titled 导入 or 导出.
        QTest::addRow("导入提示词") << "导入提示词" << true << "导入";
        QTest::addRow("导出提示词") << "导出提示词" << true << "导出";
    }
    // Each way out clears `_ignore_deactivate`, re-applies the font scale, and runs the import or
    // export only after the settings dialog is gone.
    void ways_out_of_the_settings()
    {
        QFETCH(QString, way);
        QFETCH(bool, applied);
        QFETCH(QString, file_dialog);
        PanelFixture f;
        // Stored behind the panel's back: only a re-applied font scale picks it up.
        f.dm->settings["font_size"] = "large";
        // Baseline point size: choosing large must raise it by exactly 1 pt on every way out.
        const int before_pt = QApplication::font().pointSize();
        bool ignoring = false;
        bool settings_gone = false;
        QString file_title;
        modal_driver::when_shown<SettingsDialog>([&](SettingsDialog* dialog) {
            // Sampled while the dialog is up, where it must be set; it must be cleared again after
            // the dialog returns.
            ignoring = f.p->_ignore_deactivate();
            // After this click, the cat_click_mode found on disk equals the applied column, so it
            // is what tells saved and discarded settings apart.
            button(dialog, QStringLiteral("点击"))->click();
            if (!file_dialog.isEmpty()) {
                // Registered before the way out is taken, so it catches the file dialog that opens
                // once the settings dialog has closed.
                modal_driver::when_shown<QFileDialog>([&](QFileDialog* files) {
                    file_title = files->windowTitle();
                    // The settings dialog counts as gone if no SettingsDialog child remains or the
                    // one that remains is hidden.
                    settings_gone = f.panel->findChildren<SettingsDialog*>().isEmpty() ||
                                    !f.panel->findChild<SettingsDialog*>()->isVisible();
                    // Rejecting ends the import or export without choosing a file.
                    files->reject();
                });
            }
            if (way.isEmpty())
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                button(dialog, way)->click();
        });
        f.panel->_open_settings();
        QVERIFY(ignoring);
        QVERIFY(!f.p->_ignore_deactivate());
        // Expected in every row, including × and Esc, so the font scale is re-applied even when
        // the settings are discarded.
        QCOMPARE(QApplication::font().pointSize(), before_pt + 1);
        // A missing key reads as false, the value expected for the ways that discard the settings.
        QCOMPARE(f.on_disk()["settings"].value("cat_click_mode", false), applied);
        QCOMPARE(file_title, file_dialog);
        if (!file_dialog.isEmpty())
            QVERIFY(settings_gone);
    }

    void the_gear_opens_the_settings()
    {
        PanelFixture f;
        int opened = 0;
        modal_driver::when_shown<SettingsDialog>([&](SettingsDialog* dialog) {
            ++opened;
            dialog->reject();
        });
        // One click on the gear must open the dialog exactly once.
        f.p->settings_btn()->click();
        QCOMPARE(opened, 1);
    }

    void a_zoom_change_resizes_the_panel_while_the_settings_are_open()
    {
        PanelFixture f;
        const int before = f.p->_win_w();
        int during = 0;
        modal_driver::when_shown<SettingsDialog>([&](SettingsDialog* dialog) {
            button(dialog, QStringLiteral("大"))->click();
            // Connected after 大 is clicked; any zoom_changed that arrives later must find the
            // panel already at its final width.
            connect(dialog, &SettingsDialog::zoom_changed, dialog, [&] { during = f.p->_win_w(); });
            button(dialog, QStringLiteral("保存设置"))->click();
        });
        f.panel->_open_settings();
        QVERIFY(f.p->_win_w() > before);
        QCOMPARE(during, f.p->_win_w());
        QVERIFY(toasts().isEmpty());  // the hotkey did not change
    }

    void re_arming_data()
    {
        QTest::addColumn<Json>("settings");
        QTest::addColumn<QString>("hid");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("combo_armed");
        QTest::addColumn<bool>("mouse");
        // Settings for a custom hotkey with both the combination and its display label.
        const Json custom = {{"hotkey", "custom"}, {"custom_hotkey_combo", "<ctrl>+<alt>+k"},
                             {"custom_hotkey_label", "Ctrl + Alt + K"}};
        // Columns: the id passed to _on_hk, the expected toast, whether a combo hotkey is armed,
        // and whether the hook holds a mouse listener instead of a keyboard one.
        QTest::addRow("middle click") << Json::object() << "middle_click" << "快捷键已改为：鼠标中键" << false << true;
        QTest::addRow("double Alt") << Json::object() << "double_alt" << "快捷键已改为：双击 Alt" << false << false;
        QTest::addRow("custom") << custom << "custom" << "快捷键已改为：Ctrl + Alt + K" << true << false;
        // Without a stored label the toast falls back to the raw id, custom.
        QTest::addRow("custom without a label")
            << Json{{"hotkey", "custom"}, {"custom_hotkey_combo", "<ctrl>+<alt>+k"}} << "custom" << "快捷键已改为：custom"
            << true << false;
        // <hyper> is not accepted as a combination, so nothing is armed, yet the toast still uses
        // the stored label.
        QTest::addRow("a refused combination still shows its label")
            << Json{{"hotkey", "custom"}, {"custom_hotkey_combo", "<ctrl>+<hyper>"}, {"custom_hotkey_label", "Hyper"}}
            << "custom" << "快捷键已改为：Hyper" << false << false;
        // An unknown id is still set on the listener and appears raw in the toast.
        QTest::addRow("an id without a row") << Json::object() << "triple_shift" << "快捷键已改为：triple_shift"
                                            << false << false;
    }
    void re_arming()
    {
        QFETCH(Json, settings);
        QFETCH(QString, hid);
        QFETCH(QString, toast);
        QFETCH(bool, combo_armed);
        QFETCH(bool, mouse);
        QTemporaryDir logs;
        // Opened per test, so anything logged goes to a fresh temporary file.
        nimbrel::open_error_log(logs.filePath(QStringLiteral("error.log")).toStdString());
        PanelFixture f({"A"}, {}, settings);
        auto hook = std::make_shared<FakeInputHook>();
        // Starts on double_alt with an empty combination, sharing the fake hook with the test.
        HotkeyListener listener("double_alt", "", hook);
        // The panel gets only a pointer; the listener itself is owned by this test's stack frame.
        f.panel->_hotkey_listener = &listener;
        f.p->_on_hk(hid);
        // load() yields a pointer-like value, hence the dereference before comparing.
        QCOMPARE(QString::fromStdString(*listener.hotkey_id.load()), hid);
        QCOMPARE(listener._combo_hotkey.load() != nullptr, combo_armed);
        // Exactly one mouse hook for middle_click and one keyboard hook otherwise, never both at
        // once.
        QCOMPARE(hook->alive_mice(), mouse ? 1 : 0);
        QCOMPARE(hook->alive_keyboards(), mouse ? 0 : 1);
        QCOMPARE(toasts(), QStringList{toast});
        if (combo_armed) {
            int triggered = 0;
            QObject::connect(listener.signal.get(), &HotkeySignal::triggered, [&] { ++triggered; });
            // Holding Ctrl and Alt and tapping K triggers once; the later J tap with the same
            // modifiers must not trigger again.
            hook->press(Key::named(KeyName::ctrl_l));
            hook->press(Key::named(KeyName::alt_l));
            hook->tap(Key::character(U'k'));
            hook->tap(Key::character(U'j'));
            QCOMPARE(triggered, 1);
        }
    }

    void a_listener_that_cannot_start_ends_before_the_toast()
    {
        QTemporaryDir logs;
        const QString log = logs.filePath(QStringLiteral("error.log"));
        nimbrel::open_error_log(log.toStdString());
        PanelFixture f;
        auto hook = std::make_shared<FakeInputHook>();
        HotkeyListener listener("double_alt", "", hook);
        f.panel->_hotkey_listener = &listener;
        // Makes the next hook start fail.
        hook->fail_next(1);
        f.p->_on_hk(QStringLiteral("middle_click"));
        // The failure is logged as an unhandled exception, and no toast announces the new hotkey.
        QVERIFY(toasts().isEmpty());
        QVERIFY(read_file(log).contains(QLatin1String("Unhandled exception")));
    }

    void without_a_listener_nothing_happens()
    {
        PanelFixture f;
        // No listener was handed to the panel, so the call has no effect and shows no toast.
        f.p->_on_hk(QStringLiteral("middle_click"));
        QVERIFY(toasts().isEmpty());
    }

    // Through the dialog: a listener failure does not stop the settings from being applied.
    void a_listener_failure_does_not_stop_the_settings()
    {
        QTemporaryDir logs;
        nimbrel::open_error_log(logs.filePath(QStringLiteral("error.log")).toStdString());
        PanelFixture f;
        auto hook = std::make_shared<FakeInputHook>();
        HotkeyListener listener("double_alt", "", hook);
        f.panel->_hotkey_listener = &listener;
        const int before = f.p->_win_w();
        hook->fail_next(1);
        modal_driver::when_shown<SettingsDialog>([&](SettingsDialog* dialog) {
            // The first combo box in the dialog; index 1 leads to the middle_click value checked
            // on disk below.
            auto* box = dialog->findChild<QComboBox*>();
            box->setCurrentIndex(1);
            // Emitted by hand because setCurrentIndex alone does not emit activated, which Qt
            // sends only for user interaction.
            Q_EMIT box->activated(1);
            button(dialog, QStringLiteral("大"))->click();
            button(dialog, QStringLiteral("保存设置"))->click();
        });
        f.panel->_open_settings();
        QCOMPARE(f.on_disk()["settings"]["hotkey"], Json("middle_click"));
        // Even with the hook failing, the save still goes through, the panel widens and the flag
        // is cleared.
        QVERIFY(f.p->_win_w() > before);  // the zoom announcement still came
        QVERIFY(toasts().isEmpty());
        QVERIFY(!f.p->_ignore_deactivate());
    }
};

QTEST_MAIN(TestSettingsCommands)
#include "test_settings_commands.moc"
