/*
 * Exercises the settings dialog, the key capture dialog and the add-link dialog against a real
 * data file in a temporary directory. Each test builds a Store whose DataManager the dialog edits,
 * drives the widgets as a user would (or calls the dialog's private members directly), and then
 * checks the button styles, the bytes or settings on disk and the hotkey_changed and zoom_changed
 * signals. Modal dialogs opened during a test are answered by handlers registered through
 * modal_driver::when_shown before the action that opens them. Data-driven tests pair each test
 * slot with a _data slot that supplies Json rows.
 */
#include <QtTest>

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>

#include "base/exception_description.h"
#include "dialogs/add_link_dialog.h"
#include "dialogs/key_capture_dialog.h"
#include "dialogs/modal_driver.h"
#include "dialogs/settings_dialog.h"
#include "library/data_manager.h"

using Json = nlohmann::ordered_json;

// Registers Json with Qt's meta-type system so it can serve as a QTest data column type and be
// fetched with QFETCH.
Q_DECLARE_METATYPE(Json)

namespace {

// A store over a data file holding `settings`, written by the store itself so that a save
// without change gives the same bytes.
struct Store {
    // Writes a file with one category, an empty prompt list and the given settings, then lets a
    // DataManager load it and save it once. After that save the bytes are in the store's own
    // format, so a later save without change can be compared byte for byte.
    explicit Store(const Json& settings = Json::object())
    {
        const Json file = {{"categories", {"编程"}}, {"prompts", Json::array()}, {"settings", settings}};
        QFile out(path());
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray::fromStdString(file.dump(2)));
        out.close();
        // The DataManager is built only after the file is closed, so it reads the complete content
        // just written.
        dm = std::make_unique<DataManager>(path().toStdString());
        dm->save();
    }
    // The file lives inside the temporary directory and is removed with it when the Store is
    // destroyed.
    QString path() const { return dir.filePath(QStringLiteral("data.json")); }
    QByteArray bytes() const
    {
        QFile in(path());
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }
    // Parses the file on each call, so it always reflects the last write rather than the in-memory
    // map. The result is a fresh non-const Json, so indexing it with an absent key yields null;
    // tests use this to check that a key is absent from the file.
    Json on_disk() const { return Json::parse(bytes().toStdString())["settings"]; }
    // Declared before dm, so members are destroyed in reverse order: the DataManager goes first
    // and the directory is removed afterwards.
    QTemporaryDir dir;
    std::unique_ptr<DataManager> dm;
};

const Json LINK_A = {{"name", "A"}, {"url", "https://a.example"}};
const Json LINK_B = {{"name", "B"}, {"url", "https://b.example"}};

// Answers the next key capture by pressing `key` (and letting the acceptance come), or by its
// button when `key` is 0; records the label it showed on opening.
void answer_capture(int key, Qt::KeyboardModifiers mods, QString* shown = nullptr,
                    QString* button_text = nullptr)
{
    // The handler captures by value because it runs later, when the capture dialog is shown. The
    // third label carries the text the dialog shows on opening; with fewer than three labels an
    // empty string is recorded.
    modal_driver::when_shown<KeyCaptureDialog>([=](KeyCaptureDialog* capture) {
        const auto labels = capture->findChildren<QLabel*>();
        if (shown)
            *shown = labels.size() > 2 ? labels[2]->text() : QString();
        const auto buttons = capture->findChildren<QPushButton*>();
        // The first button's text is recorded because it differs depending on whether a
        // combination was already stored.
        if (button_text)
            *button_text = buttons.value(0)->text();
        if (key == 0) {
            buttons.value(0)->click();
            return;
        }
        // A real key press with modifiers goes through the dialog's own key handling; emitting its
        // timer's timeout right after makes the acceptance happen at once instead of after the
        // delay.
        QTest::keyClick(capture, Qt::Key(key), mods);
        capture->findChild<QTimer*>()->timeout({});
    });
}

}  // namespace

// Test slots reach the dialogs' private members such as hk, _save and _ai directly, in addition to
// driving the visible buttons.
class TestSettingsDialog : public QObject {
    Q_OBJECT

    static QPushButton* find_button(QWidget& w, const QString& text)
    {
        // Returns the first button whose text matches exactly, or nullptr when none does.
        const auto buttons = w.findChildren<QPushButton*>();
        for (QPushButton* b : buttons) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    // A button counts as lit when its style sheet equals exactly the dialog's lit style for the
    // given pixel size; the zoom preset buttons are checked with 15, the others with the default
    // 14.
    static bool lit(QPushButton* b, int px = 14) { return b->styleSheet() == SettingsDialog::_tog_style(true, px); }
    // Chooses an entry of the hotkey box as a person does.
    static void choose(SettingsDialog& d, int idx)
    {
        // setCurrentIndex alone does not emit activated, which only user interaction emits, so the
        // signal is emitted by hand to reach the dialog's reaction to a choice.
        d.hk->setCurrentIndex(idx);
        Q_EMIT d.hk->activated(idx);
    }
    // The custom-hotkey entry is always the last item of the box.
    static int custom_index(SettingsDialog& d) { return d.hk->count() - 1; }

private Q_SLOTS:
    // The rows cover default settings, every key set, and values the dialog does not know (an
    // unknown font size, a non-boolean templates value, a zoom of 0.97 that matches no preset);
    // all must survive an unchanged save.
    void saving_without_change_writes_the_same_values_and_announces_nothing_data()
    {
        QTest::addColumn<Json>("settings");
        QTest::addRow("defaults") << Json::object();
        QTest::addRow("everything set") << Json{{"hotkey", "custom"}, {"zoom", 1.3}, {"show_use_count", false},
                                               {"markdown_render", false}, {"cat_click_mode", true},
                                               {"ai_links", {LINK_A}}, {"font_size", "large"},
                                               {"snap_enabled", false}, {"lightning_enabled", true},
                                               {"custom_hotkey_combo", "<ctrl>+<alt>+k"},
                                               {"custom_hotkey_label", "Ctrl + Alt + K"},
                                               {"templates", false}};
        QTest::addRow("middle click, zoom left by a resize") << Json{{"hotkey", "middle_click"}, {"zoom", 0.97}};
        QTest::addRow("unknown font size") << Json{{"font_size", "huge"}};
        QTest::addRow("templates of the wrong type") << Json{{"templates", "off"}};
    }
    void saving_without_change_writes_the_same_values_and_announces_nothing()
    {
        QFETCH(Json, settings);
        Store s(settings);
        // Captured after the Store's own save, so the comparison is against the store's format.
        const QByteArray before = s.bytes();
        SettingsDialog dialog(*s.dm);
        QSignalSpy hotkey(&dialog, &SettingsDialog::hotkey_changed);
        QSignalSpy zoom(&dialog, &SettingsDialog::zoom_changed);
        // Goes through the real save button so that the dialog also closes with Accepted.
        find_button(dialog, QStringLiteral("保存设置"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(s.bytes(), before);
        QCOMPARE(hotkey.count(), 0);
        QCOMPARE(zoom.count(), 0);
    }

    // Presets read from the rows: 小 is 0.8, 中 is 1.0 and 大 is 1.3. A stored zoom lights a preset
    // when it is less than 0.05 away: 0.83 is 0.03 from 0.8 and lights 小, 1.26 is 0.04 from 1.3
    // and lights 大, while 0.75 is exactly 0.05 from 0.8 and 1.1 is 0.1 from both neighbours, so
    // they light nothing. Choosing the already-lit preset keeps 1.005 unchanged and announces
    // nothing.
    void zoom_presets_data()
    {
        QTest::addColumn<Json>("stored");  // null: missing
        QTest::addColumn<QString>("lit");  // empty: none
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<Json>("written");
        QTest::addColumn<bool>("announced");
        QTest::addRow("1.005 stays with 中") << Json(1.005) << "中" << "中" << Json(1.005) << false;
        QTest::addRow("0.83 lights 小") << Json(0.83) << "小" << "" << Json(0.83) << false;
        QTest::addRow("1.1 lights none") << Json(1.1) << "" << "" << Json(1.1) << false;
        QTest::addRow("1.26 lights 大") << Json(1.26) << "大" << "" << Json(1.26) << false;
        QTest::addRow("0.75 is 0.05 away: none") << Json(0.75) << "" << "" << Json(0.75) << false;
        QTest::addRow("missing counts as 1.0") << Json() << "中" << "大" << Json(1.3) << true;
        QTest::addRow("1.1 to 中") << Json(1.1) << "" << "中" << Json(1.0) << true;
    }
    void zoom_presets()
    {
        QFETCH(Json, stored);
        QFETCH(QString, lit);
        QFETCH(QString, chosen);
        QFETCH(Json, written);
        QFETCH(bool, announced);
        // A missing zoom is simulated by erasing the key from the in-memory map after
        // construction, so the dialog sees no zoom at all whatever the store's save left there.
        Store s(stored.is_null() ? Json::object() : Json{{"zoom", stored}});
        if (stored.is_null())
            s.dm->settings.erase("zoom");
        SettingsDialog dialog(*s.dm);
        // Every preset button is checked: exactly the one named in the row is lit and the others
        // are not.
        for (const auto& [button, value] : dialog._sz_btns)
            QCOMPARE(this->lit(button, 15), button->text() == lit);
        if (!chosen.isEmpty())
            find_button(dialog, chosen)->click();
        // The spy is created after the click, so only what _save emits is counted.
        QSignalSpy zoom(&dialog, &SettingsDialog::zoom_changed);
        dialog._save();
        QCOMPARE(s.on_disk()["zoom"], written);
        QCOMPARE(zoom.count(), announced ? 1 : 0);
        if (announced)
            QCOMPARE(zoom.at(0).at(0).toDouble(), written.get<double>());
    }

    // Only "default" and "large" have buttons; an unknown value such as "huge" lights neither and
    // is written back unchanged unless a button is clicked.
    void font_size_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("click");
        QTest::addColumn<QString>("written");
        QTest::addRow("default") << "default" << "" << "default";
        QTest::addRow("to large") << "default" << "较大" << "large";
        QTest::addRow("unknown stays") << "huge" << "" << "huge";
        QTest::addRow("unknown to default") << "huge" << "默认" << "default";
    }
    void font_size()
    {
        QFETCH(QString, stored);
        QFETCH(QString, click);
        QFETCH(QString, written);
        Store s(Json{{"font_size", stored.toStdString()}});
        SettingsDialog dialog(*s.dm);
        QCOMPARE(lit(dialog._fs_default), stored == QLatin1String("default"));
        QCOMPARE(lit(dialog._fs_large), stored == QLatin1String("large"));
        if (!click.isEmpty()) {
            find_button(dialog, click)->click();
            // The clicked button is looked up again by its text to confirm that it is now the lit
            // one.
            QVERIFY(lit(find_button(dialog, click)));
        }
        dialog._save();
        QCOMPARE(s.on_disk()["font_size"], Json(written.toStdString()));
    }

    // fallback is the value a key takes when absent from the settings. pair -1 selects the 点击/悬停
    // row; other values index the 开/关 buttons of the page in findChildren order, so show_use_count
    // is the first pair of "display" and templates the fourth.
    void toggles_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("pair");  // which 开/关 pair of the page, or the 悬停/点击 row
        QTest::addRow("cat_click_mode") << "cat_click_mode" << false << "behavior" << -1;
        QTest::addRow("snap_enabled") << "snap_enabled" << true << "behavior" << 0;
        QTest::addRow("show_use_count") << "show_use_count" << true << "display" << 0;
        QTest::addRow("markdown_render") << "markdown_render" << true << "display" << 1;
        QTest::addRow("lightning_enabled") << "lightning_enabled" << false << "display" << 2;
        QTest::addRow("templates") << "templates" << true << "display" << 3;
    }
    // Each choice flips its own setting only, lights its own button, and reaches the file.
    void toggles()
    {
        QFETCH(QString, key);
        QFETCH(bool, fallback);
        QFETCH(QString, page);
        QFETCH(int, pair);
        // An empty settings object makes every toggle start from its fallback value.
        Store s;
        // Taken after the store's save, so it holds whatever the DataManager keeps for an empty
        // object; the expected file differs from it in one key only.
        const Json before = s.dm->settings;
        SettingsDialog dialog(*s.dm);
        dialog._nav_to(page);
        QWidget* shown = dialog._stack->currentWidget();
        QList<QPushButton*> on, off;
        // findChildren is limited to the current page, so the same captions on other pages are not
        // collected.
        for (QPushButton* b : shown->findChildren<QPushButton*>()) {
            if (b->text() == QString::fromUtf8(pair < 0 ? "点击" : "开"))
                on << b;
            if (b->text() == QString::fromUtf8(pair < 0 ? "悬停" : "关"))
                off << b;
        }
        // The click row has a single pair, so its index becomes 0.
        const int at = std::max(pair, 0);
        QVERIFY(on.size() > at && off.size() > at);
        QCOMPARE(lit(on[at]), fallback);
        QCOMPARE(lit(off[at]), !fallback);
        (fallback ? off[at] : on[at])->click();
        QCOMPARE(lit(on[at]), !fallback);
        QCOMPARE(lit(off[at]), fallback);
        dialog._save();
        Json expected = before;
        expected[key.toStdString()] = !fallback;
        QCOMPARE(s.on_disk(), expected);
    }

    // "开机启动" writes the desktop's autostart entry for this program when saved, and removes it
    // again; nothing is touched until the settings are saved.
    void start_with_the_desktop()
    {
        // XDG_CONFIG_HOME is pointed at a temporary directory so the autostart entry is written
        // there, and the previous value is put back at the end.
        QTemporaryDir config;
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const QString entry = config.filePath(QStringLiteral("autostart/nimbrel.desktop"));
        Store s;
        // Each call opens a fresh dialog, whose lit button reflects the current state of the
        // entry; the file must still be in its old state after the click and changes only on
        // _save.
        const auto switch_to = [&](bool on) {
            SettingsDialog dialog(*s.dm);
            QCOMPARE(lit(dialog._as_on), !on);
            QCOMPARE(lit(dialog._as_off), on);
            (on ? dialog._as_on : dialog._as_off)->click();
            QCOMPARE(QFile::exists(entry), !on);
            dialog._save();
        };
        // After switching on, the entry must start with the desktop-entry header and have an Exec
        // line quoting the running test executable's path.
        switch_to(true);
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.startsWith(QLatin1String("[Desktop Entry]\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\nExec=\"%1\"\n").arg(QCoreApplication::applicationFilePath())),
                 qPrintable(text));
        // Switching off and saving must remove the entry again.
        switch_to(false);
        QVERIFY(!QFile::exists(entry));
        qputenv("XDG_CONFIG_HOME", saved);
    }

    // With a custom hotkey and a label, the last entry reads "自定义: " followed by the label;
    // without a stored combination the custom entry is still selected but keeps its plain text.
    void hotkey_box_data()
    {
        QTest::addColumn<Json>("settings");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("selected");
        const QStringList plain = {"双击 Alt", "鼠标中键", "自定义快捷键…"};
        QTest::addRow("default") << Json::object() << plain << 0;
        QTest::addRow("middle click") << Json{{"hotkey", "middle_click"}} << plain << 1;
        QTest::addRow("custom with a label")
            << Json{{"hotkey", "custom"}, {"custom_hotkey_combo", "<ctrl>+k"}, {"custom_hotkey_label", "Ctrl + K"}}
            << QStringList{"双击 Alt", "鼠标中键", "自定义: Ctrl + K"} << 2;
        QTest::addRow("custom without a combination") << Json{{"hotkey", "custom"}} << plain << 2;
    }
    void hotkey_box()
    {
        QFETCH(Json, settings);
        QFETCH(QStringList, entries);
        QFETCH(int, selected);
        Store s(settings);
        SettingsDialog dialog(*s.dm);
        QStringList texts;
        for (int i = 0; i < dialog.hk->count(); ++i)
            texts << dialog.hk->itemText(i);
        QCOMPARE(texts, entries);
        QCOMPARE(dialog.hk->currentIndex(), selected);
        // The remembered previous index starts equal to the selected one, so a cancelled capture
        // has somewhere to return to.
        QCOMPARE(dialog._prev_hk_idx, selected);
    }

    // Starting on 鼠标中键 at index 1, choosing the custom entry opens a capture that the handler
    // closes by its first button. The box must return to index 1 without opening a second capture,
    // nothing is captured, and saving neither announces nor writes a combination.
    void cancelling_the_first_capture_puts_the_previous_entry_back()
    {
        Store s(Json{{"hotkey", "middle_click"}});
        SettingsDialog dialog(*s.dm);
        int captures = 0;
        modal_driver::when_shown<KeyCaptureDialog>([&captures](KeyCaptureDialog* capture) {
            ++captures;
            capture->findChildren<QPushButton*>().value(0)->click();
        });
        choose(dialog, custom_index(dialog));
        QCOMPARE(captures, 1);  // the handler did not run again for the restored entry
        QCOMPARE(dialog.hk->currentIndex(), 1);
        QCOMPARE(dialog._prev_hk_idx, 1);
        QVERIFY(dialog._custom_combo.isEmpty());
        QSignalSpy hotkey(&dialog, &SettingsDialog::hotkey_changed);
        dialog._save();
        QCOMPARE(hotkey.count(), 0);
        QVERIFY(!s.on_disk().contains("custom_hotkey_combo"));
    }

    // With no stored combination the capture shows 等待按键… and offers 取消; with one it shows the
    // stored label and offers 关闭. A key press with Ctrl and Alt on J yields the combination
    // <ctrl>+<alt>+j and the label "Ctrl + Alt + J".
    void capture_outcomes_data()
    {
        QTest::addColumn<Json>("settings");
        QTest::addColumn<int>("key");  // 0: the capture is closed by its button
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("announced");  // empty: nothing
        QTest::addColumn<Json>("combo");          // null: absent from the file
        const Json stored = {{"hotkey", "custom"}, {"custom_hotkey_combo", "<ctrl>+k"},
                             {"custom_hotkey_label", "Ctrl + K"}};
        QTest::addRow("first capture")
            << Json::object() << int(Qt::Key_J) << "等待按键…" << "取消" << "自定义: Ctrl + Alt + J" << "custom"
            << Json("<ctrl>+<alt>+j");
        // Although the hotkey was already "custom", a new combination is announced again as
        // "custom".
        QTest::addRow("a new capture replaces the stored one")
            << stored << int(Qt::Key_J) << "Ctrl + K" << "关闭" << "自定义: Ctrl + Alt + J" << "custom"
            << Json("<ctrl>+<alt>+j");
        // Closing keeps the stored combination; since nothing changed, nothing is announced.
        QTest::addRow("closing keeps the stored one")
            << stored << 0 << "Ctrl + K" << "关闭" << "自定义: Ctrl + K" << "" << Json("<ctrl>+k");
    }
    void capture_outcomes()
    {
        QFETCH(Json, settings);
        QFETCH(int, key);
        QFETCH(QString, shown);
        QFETCH(QString, button);
        QFETCH(QString, entry);
        QFETCH(QString, announced);
        QFETCH(Json, combo);
        Store s(settings);
        SettingsDialog dialog(*s.dm);
        QString seen_label, seen_button;
        // Registered before choose, because choosing the custom entry opens the capture modally
        // and the handler must already be waiting.
        answer_capture(key, Qt::ControlModifier | Qt::AltModifier, &seen_label, &seen_button);
        choose(dialog, custom_index(dialog));
        QCOMPARE(seen_label, shown);
        QCOMPARE(seen_button, button);
        QCOMPARE(dialog.hk->currentIndex(), custom_index(dialog));
        QCOMPARE(dialog.hk->itemText(custom_index(dialog)), entry);
        QSignalSpy hotkey(&dialog, &SettingsDialog::hotkey_changed);
        dialog._save();
        QCOMPARE(hotkey.count(), announced.isEmpty() ? 0 : 1);
        if (!announced.isEmpty())
            QCOMPARE(hotkey.at(0).at(0).toString(), announced);
        const Json written = s.on_disk();
        QCOMPARE(written["hotkey"], Json("custom"));
        QCOMPARE(written["custom_hotkey_combo"], combo);
        // mid(5) drops the five characters of "自定义: ", so "自定义: Ctrl + K" yields the label "Ctrl +
        // K" that must be written.
        QCOMPARE(written["custom_hotkey_label"], Json(entry.mid(5).toStdString()));
    }

    // A combination captured while another entry ends up selected is dropped: the captured
    // <ctrl>+j lives only in _custom_combo, and after switching to index 0 the save writes
    // double_alt while the stored combination and label stay as they were.
    void switching_away_after_a_capture_drops_it()
    {
        const Json stored = {{"hotkey", "middle_click"}, {"custom_hotkey_combo", "<ctrl>+k"},
                             {"custom_hotkey_label", "Ctrl + K"}};
        Store s(stored);
        SettingsDialog dialog(*s.dm);
        answer_capture(Qt::Key_J, Qt::ControlModifier);
        choose(dialog, custom_index(dialog));
        QCOMPARE(dialog._custom_combo, QStringLiteral("<ctrl>+j"));
        choose(dialog, 0);  // "双击 Alt"
        QSignalSpy hotkey(&dialog, &SettingsDialog::hotkey_changed);
        dialog._save();
        QCOMPARE(hotkey.count(), 1);
        QCOMPARE(hotkey.at(0).at(0).toString(), QStringLiteral("double_alt"));
        const Json written = s.on_disk();
        QCOMPARE(written["hotkey"], Json("double_alt"));
        QCOMPARE(written["custom_hotkey_combo"], Json("<ctrl>+k"));
        QCOMPARE(written["custom_hotkey_label"], Json("Ctrl + K"));
    }

    void closing_writes_nothing_data()
    {
        QTest::addColumn<bool>("by_escape");
        QTest::addRow("×") << false;
        QTest::addRow("Esc") << true;
    }
    // Several changes are made (zoom preset, click mode, hotkey entry, deleting the first link)
    // and the dialog is then closed by × or Esc. Neither the file bytes nor the in-memory settings
    // may change and no signal may fire, so the dialog keeps all edits in its own state until a
    // save.
    void closing_writes_nothing()
    {
        QFETCH(bool, by_escape);
        Store s;
        const QByteArray before = s.bytes();
        const Json settings_before = s.dm->settings;
        SettingsDialog dialog(*s.dm);
        QSignalSpy hotkey(&dialog, &SettingsDialog::hotkey_changed);
        QSignalSpy zoom(&dialog, &SettingsDialog::zoom_changed);
        // Shown so that the Esc key press reaches the dialog's key handling.
        dialog.show();
        find_button(dialog, QStringLiteral("大"))->click();
        find_button(dialog, QStringLiteral("点击"))->click();
        choose(dialog, 1);
        dialog._del_ai(0);
        if (by_escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.findChild<QPushButton*>(QStringLiteral("close_btn"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(s.bytes(), before);
        QCOMPARE(s.dm->settings, settings_before);
        QCOMPARE(hotkey.count() + zoom.count(), 0);
    }

    // The import and export buttons close the dialog with their own result codes instead of
    // Accepted.
    void data_buttons_apply_first_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("code");
        QTest::addRow("import") << "导入提示词" << SettingsDialog::RESULT_IMPORT;
        QTest::addRow("export") << "导出提示词" << SettingsDialog::RESULT_EXPORT;
    }
    // Each button first saves the pending changes: 小 writes 0.8 and 点击 writes cat_click_mode true,
    // and the zoom announcement arrives before finished, that is while the dialog is still open.
    void data_buttons_apply_first()
    {
        QFETCH(QString, button);
        QFETCH(int, code);
        Store s;
        SettingsDialog dialog(*s.dm);
        QSignalSpy zoom(&dialog, &SettingsDialog::zoom_changed);
        QSignalSpy finished(&dialog, &QDialog::finished);
        // The announcement comes while the dialog is still open.
        bool open_at_announcement = false;
        // The lambda records at the moment of the announcement whether finished has fired yet.
        connect(&dialog, &SettingsDialog::zoom_changed, this,
                [&] { open_at_announcement = finished.isEmpty(); });
        dialog.show();
        find_button(dialog, QStringLiteral("小"))->click();
        find_button(dialog, QStringLiteral("点击"))->click();
        find_button(dialog, button)->click();
        QCOMPARE(dialog.result(), code);
        QCOMPARE(finished.count(), 1);
        QVERIFY(open_at_announcement);
        QCOMPARE(s.on_disk()["zoom"], Json(0.8));
        QCOMPARE(s.on_disk()["cat_click_mode"], Json(true));
    }

    void a_failing_save_keeps_the_dialog_open_and_announces_nothing()
    {
        // The data file lies in a subdirectory that does not exist, so writing it fails.
        QTemporaryDir dir;
        DataManager dm(dir.filePath(QStringLiteral("missing/data.json")).toStdString());
        SettingsDialog dialog(dm);
        QSignalSpy hotkey(&dialog, &SettingsDialog::hotkey_changed);
        QSignalSpy zoom(&dialog, &SettingsDialog::zoom_changed);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        choose(dialog, 1);
        find_button(dialog, QStringLiteral("大"))->click();
        // Both _save and the export action propagate the error instead of closing the dialog.
        QVERIFY_EXCEPTION_THROWN(dialog._save(), nimbrel::Error);
        QVERIFY_EXCEPTION_THROWN(dialog._do_action(SettingsDialog::RESULT_EXPORT), nimbrel::Error);
        QVERIFY(dialog.isVisible());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(hotkey.count() + zoom.count(), 0);
        // The values stay in the map for the next save.
        QCOMPARE(dm.settings["hotkey"], Json("middle_click"));
        QCOMPARE(dm.settings["zoom"], Json(1.3));
    }

    // The height is about four fifths of the screen height, at most 720: 768 gives 614 (614.4
    // without the fraction), 800 gives 640, 900 gives 720 and 1080 is capped at 720.
    void height_follows_the_primary_screen_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("height");
        QTest::addRow("768") << 768 << 614;
        QTest::addRow("800") << 800 << 640;
        QTest::addRow("900") << 900 << 720;
        QTest::addRow("1080") << 1080 << 720;
    }
    void height_follows_the_primary_screen()
    {
        QFETCH(int, screen);
        QFETCH(int, height);
        QCOMPARE(SettingsDialog::height_for_screen(screen), height);
    }

    void frame_and_navigation()
    {
        Store s;
        SettingsDialog dialog(*s.dm);
        // The width is fixed at 620 and the height follows the primary screen as computed by
        // height_for_screen.
        QCOMPARE(dialog.width(), 620);
        QCOMPARE(dialog.height(),
                 SettingsDialog::height_for_screen(QGuiApplication::primaryScreen()->geometry().height()));
        QCOMPARE(dialog._stack->currentIndex(), 0);
        QCOMPARE(dialog._active_nav_key, QStringLiteral("appearance"));
        QStringList captions;
        for (const auto& [caption, key] : SettingsDialog::_NAV_ITEMS)
            captions << caption;
        QCOMPARE(captions, (QStringList{"外观", "操作", "显示", "数据", "公告"}));
        // The 数据 caption is the fourth item, so its page sits at index 3; the active caption is
        // drawn with weight 600 and the others with 400.
        find_button(dialog, QStringLiteral("数据"))->click();
        QCOMPARE(dialog._stack->currentIndex(), 3);
        QVERIFY(find_button(dialog, QStringLiteral("数据"))->styleSheet().contains(QLatin1String("font-weight: 600")));
        QVERIFY(find_button(dialog, QStringLiteral("外观"))->styleSheet().contains(QLatin1String("font-weight: 400")));
        // An unknown navigation key falls back to the first page.
        dialog._nav_to(QStringLiteral("nowhere"));
        QCOMPARE(dialog._stack->currentIndex(), 0);
        // The announcement label must let the mouse follow its link.
        const QLabel* note = dialog.findChild<QLabel*>(QStringLiteral("announcement"));
        QVERIFY(note->textInteractionFlags().testFlag(Qt::LinksAccessibleByMouse));
        QVERIFY(note->text().contains(QLatin1String(">https://nimbrel.example/notice</a>")));
    }

    // --- the link list editor ---

    void add_link_dialog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("stored_name");  // empty: the dialog stays open
        QTest::addColumn<QString>("stored_url");
        QTest::addRow("empty name") << "" << "https://x.example" << "" << "";
        QTest::addRow("blank name") << "   " << "https://x.example" << "" << "";
        QTest::addRow("blank address") << "X" << " \t " << "" << "";
        QTest::addRow("no scheme") << "Kimi" << "kimi.example/chat" << "Kimi" << "https://kimi.example/chat";
        QTest::addRow("http kept") << "A" << "http://a.example" << "A" << "http://a.example";
        QTest::addRow("https kept") << "A" << "https://a.example" << "A" << "https://a.example";
        QTest::addRow("any text starting so") << "A" << "httpbin.example" << "A" << "httpbin.example";
        QTest::addRow("capitals get the prefix") << "A" << "HTTPS://A.EXAMPLE" << "A" << "https://HTTPS://A.EXAMPLE";
        QTest::addRow("trimmed, inner spaces kept")
            << "  My  AI \t" << "  chat.example/a b  " << "My  AI" << "https://chat.example/a b";
    }
    void add_link_dialog()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(QString, stored_name);
        QFETCH(QString, stored_url);
        AddLinkDialog dialog;
        QCOMPARE(dialog.width(), 440);
        QCOMPARE(dialog.title_label()->text(), QStringLiteral("添加 AI 网站"));
        dialog.show();
        // The name field comes first and the address field second in findChildren order.
        const auto fields = dialog.findChildren<QLineEdit*>();
        fields[0]->setText(name);
        fields[1]->setText(url);
        find_button(dialog, QStringLiteral("添加"))->click();
        if (stored_name.isEmpty()) {
            QVERIFY(dialog.isVisible());
            // No link is produced while the dialog stays open.
            QVERIFY(!dialog.result_link);
            return;
        }
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.result_link->name, stored_name.toStdString());
        QCOMPARE(dialog.result_link->url, stored_url.toStdString());
    }

    // steps form a small script: "del N" deletes the entry at N, "add NAME URL" fills and saves
    // the add-link dialog, and "cancel" rejects it. Out-of-range indices such as 2 and -1 are
    // ignored, adds append at the end even when duplicated, a missing list starts from the
    // defaults, and entries that are not name/url objects are left out.
    void link_edits_data()
    {
        QTest::addColumn<Json>("stored");  // null: missing
        QTest::addColumn<QStringList>("steps");  // "del N", "add NAME URL", "cancel"
        QTest::addColumn<bool>("apply");
        QTest::addColumn<Json>("written");
        const Json two = {LINK_A, LINK_B};
        const Json added = {{"name", "C"}, {"url", "https://c.example"}};
        QTest::addRow("delete the first") << two << QStringList{"del 0"} << true << Json{LINK_B};
        QTest::addRow("delete every link") << two << QStringList{"del 1", "del 0"} << true << Json::array();
        QTest::addRow("out of range does nothing") << two << QStringList{"del 2", "del -1"} << true << two;
        QTest::addRow("add at the end, duplicates allowed")
            << two << QStringList{"add C c.example", "add C c.example"} << true << Json{LINK_A, LINK_B, added, added};
        QTest::addRow("a cancelled add changes nothing") << two << QStringList{"cancel"} << true << two;
        QTest::addRow("added then closed") << two << QStringList{"add C c.example"} << false << two;
        QTest::addRow("missing list starts from the defaults")
            << Json() << QStringList{} << true << nimbrel::links_json(nimbrel::DEFAULT_AI_LINKS);
        QTest::addRow("entries that are no links are left out")
            << Json{LINK_A, 7, {{"name", "no address"}}} << QStringList{} << true << Json{LINK_A};
    }
    void link_edits()
    {
        QFETCH(Json, stored);
        QFETCH(QStringList, steps);
        QFETCH(bool, apply);
        QFETCH(Json, written);
        Store s(stored.is_null() ? Json::object() : Json{{"ai_links", stored}});
        // The list is erased and the file saved again, so the dialog starts from a file without
        // ai_links.
        if (stored.is_null()) {
            s.dm->settings.erase("ai_links");
            s.dm->save();
        }
        // The on-disk list or null, used to prove that nothing is written before a save.
        const Json before = s.on_disk().value("ai_links", Json());
        SettingsDialog dialog(*s.dm);
        for (const QString& step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (words[0] == QLatin1String("del")) {
                dialog._del_ai(words[1].toInt());
                continue;
            }
            // Registered before the button click that opens the add-link dialog modally; for "add"
            // it fills both fields and calls the dialog's own save path.
            modal_driver::when_shown<AddLinkDialog>([words](AddLinkDialog* add) {
                const auto fields = add->findChildren<QLineEdit*>();
                if (words[0] == QLatin1String("cancel")) {
                    add->reject();
                    return;
                }
                fields[0]->setText(words[1]);
                fields[1]->setText(words[2]);
                add->_do_save();
            });
            dialog.findChild<QPushButton*>(QStringLiteral("add_link_btn"))->click();
        }
        // The rows show the working list, in order, each with its own delete button.
        QCOMPARE(dialog._ai_lo->count(), int(dialog._ai.size()));
        for (int i = 0; i < dialog._ai_lo->count(); ++i) {
            const auto labels = dialog._ai_lo->itemAt(i)->widget()->findChildren<QLabel*>();
            QCOMPARE(labels[0]->text().toStdString(), dialog._ai[i].name);
            QCOMPARE(labels[1]->text().toStdString(), dialog._ai[i].url);
        }
        QCOMPARE(s.on_disk().value("ai_links", Json()), before);  // nothing written yet
        if (apply)
            dialog._save();
        else
            dialog.reject();
        // Only a save writes the working list; rejecting leaves the file as it was, even after an
        // add.
        QCOMPARE(s.on_disk()["ai_links"], apply ? written : before);
    }

    void a_row_delete_button_removes_its_own_entry()
    {
        Store s(Json{{"ai_links", {LINK_A, LINK_B}}});
        SettingsDialog dialog(*s.dm);
        // The second row's own × button must remove B and leave A, and the rows are rebuilt to a
        // single row.
        QWidget* second = dialog._ai_lo->itemAt(1)->widget();
        find_button(*second, QStringLiteral("×"))->click();
        QCOMPARE(dialog._ai.size(), std::size_t(1));
        QCOMPARE(dialog._ai[0].name, std::string("A"));
        QCOMPARE(dialog._ai_lo->count(), 1);
    }
};

// Expands to a main function that creates the application object and runs every private slot of
// the test class, each _data slot first.
QTEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
