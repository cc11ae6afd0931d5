/*
 * Tests KeyCaptureDialog and the free functions capture_key and combination_for_key, which turn a
 * Qt key press into a combination string for nimbrel::platform::parse_combination and a readable
 * label. Most tests send one press to a dialog, then check four things: the stored result_combo
 * and result_label, the key label, the refusal line, and the one-shot timer that accepts after
 * ACCEPT_DELAY_MS. The parse tests feed the produced strings back to parse_combination, so capture
 * and parser stay in step key by key. Each data-driven test pairs a *_data slot that fills rows
 * with a slot that reads them through QFETCH.
 */
#include <QtTest>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "dialogs/key_capture_dialog.h"
#include "hotkey/key_combination_text.h"
#include "platform/key.h"
#include "platform/key_combination.h"

using nimbrel::platform::Key;
using nimbrel::platform::KeyName;

// The static helpers hand back the dialog's private widgets and timer, so the tests can check what
// the dialog shows and whether an acceptance is pending.
class TestKeyCaptureDialog : public QObject {
    Q_OBJECT

    static QLabel* key_label(KeyCaptureDialog& d) { return d._key_lbl; }
    static QTimer* timer(KeyCaptureDialog& d) { return d._accept_timer; }
    static QPushButton* button(KeyCaptureDialog& d) { return d._button; }
    static QLabel* hint(KeyCaptureDialog& d) { return d._hint; }
    static QLabel* refused(KeyCaptureDialog& d) { return d._refused_lbl; }

private Q_SLOTS:
    // Each row is a Qt key, a modifier mask, the expected combination string and the expected
    // label. An empty combo means the dialog must ignore the press. The rows pin down several
    // rules: modifiers always come out as Ctrl, Alt, Shift whatever bits are set. Meta is dropped.
    // Modifier keys pressed alone are ignored. A key without text still yields its modifiers, as
    // "<ctrl>".
    void capture_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("combo");  // empty: the press is ignored
        QTest::addColumn<QString>("label");
        // The columns are plain ints, so the modifier flags are stored as ints and turned back
        // into Qt::KeyboardModifiers in capture().
        const int ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier;
        QTest::addRow("Ctrl+P") << int(Qt::Key_P) << ctrl << "<ctrl>+p" << "Ctrl + P";
        QTest::addRow("Alt+Space") << int(Qt::Key_Space) << alt << "<alt>+<space>" << "Alt + Space";
        QTest::addRow("Ctrl+Shift+Alt+K, fixed order")
            << int(Qt::Key_K) << (ctrl | shift | alt) << "<ctrl>+<alt>+<shift>+k" << "Ctrl + Alt + Shift + K";
        QTest::addRow("Esc alone") << int(Qt::Key_Escape) << 0 << "<esc>" << "Esc";
        QTest::addRow("a letter alone") << int(Qt::Key_P) << 0 << "p" << "P";
        // Meta held with X gives just "x", not a combination that names Meta.
        QTest::addRow("Win+X drops Meta") << int(Qt::Key_X) << int(Qt::MetaModifier) << "x" << "X";
        QTest::addRow("Ctrl alone") << int(Qt::Key_Control) << ctrl << "" << "";
        QTest::addRow("Shift alone") << int(Qt::Key_Shift) << shift << "" << "";
        QTest::addRow("Meta alone") << int(Qt::Key_Meta) << int(Qt::MetaModifier) << "" << "";
        QTest::addRow("AltGr alone") << int(Qt::Key_AltGr) << 0 << "" << "";
        QTest::addRow("left Super alone") << int(Qt::Key_Super_L) << 0 << "" << "";
        QTest::addRow("right Super alone") << int(Qt::Key_Super_R) << 0 << "" << "";
        QTest::addRow("Super alone, with Ctrl held") << int(Qt::Key_Super_L) << ctrl << "" << "";
        QTest::addRow("left Hyper alone") << int(Qt::Key_Hyper_L) << 0 << "" << "";
        QTest::addRow("right Hyper alone") << int(Qt::Key_Hyper_R) << 0 << "" << "";
        QTest::addRow("Mode_switch (AltGr of older layouts) alone") << int(Qt::Key_Mode_switch) << 0 << "" << "";
        QTest::addRow("Shift with a digit: the shifted character")
            << int(Qt::Key_Exclam) << shift << "<shift>+!" << "Shift + !";
        QTest::addRow("Shift+Page Down") << int(Qt::Key_PageDown) << shift << "<shift>+<page_down>"
                                         << "Shift + Page Down";
        QTest::addRow("F5") << int(Qt::Key_F5) << 0 << "<f5>" << "F5";
        QTest::addRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "<enter>" << "Enter";
        // The plus key as the last key gives a string ending in two plus signs;
        // letters_and_digits_parse_to_the_same_key checks that the parser still reads it.
        QTest::addRow("the plus key") << int(Qt::Key_Plus) << ctrl << "<ctrl>++" << "Ctrl + +";
        QTest::addRow("a key with a long name") << int(Qt::Key_CapsLock) << 0 << "capslock" << "CapsLock";
        QTest::addRow("a key without text, with a modifier") << int(Qt::Key_unknown) << ctrl << "<ctrl>" << "Ctrl";
        QTest::addRow("a key without text alone") << int(Qt::Key_unknown) << 0 << "" << "";
        QTest::addRow("a letter beyond ASCII") << int(Qt::Key_Adiaeresis) << alt << "<alt>+ä" << "Alt + Ä";
    }
    // A raw QKeyEvent is sent straight to the dialog. sendEvent delivers it synchronously, so the
    // results can be read on the next line without running the event loop.
    void capture()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, combo);
        QFETCH(QString, label);
        KeyCaptureDialog dialog;
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(&dialog, &press);
        // For an ignored press there must be no stored combination, the key label must still show
        // the text it had before any key, and no acceptance may be pending.
        if (combo.isEmpty()) {
            QVERIFY(!dialog.result_combo);
            QCOMPARE(key_label(dialog)->text(), QStringLiteral("等待按键…"));
            QVERIFY(!timer(dialog)->isActive());
            return;
        }
        // value_or(QString()) turns a missing result into an empty string. The comparison then
        // fails instead of dereferencing an empty optional.
        QCOMPARE(dialog.result_combo.value_or(QString()), combo);
        QCOMPARE(dialog.result_label.value_or(QString()), label);
        QCOMPARE(key_label(dialog)->text(), label);
        // A capture does not close the dialog at once: it arms a single-shot timer with
        // ACCEPT_DELAY_MS, and the dialog accepts when that timer fires.
        QVERIFY(timer(dialog)->isActive());
        QCOMPARE(timer(dialog)->interval(), KeyCaptureDialog::ACCEPT_DELAY_MS);
        QVERIFY(timer(dialog)->isSingleShot());
    }

    // Keys that the hotkey's parser cannot read: the dialog says so under the key label, stores
    // nothing and keeps waiting; the next usable key is captured as usual.
    void keys_the_hotkey_cannot_watch_are_refused_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("current");
        // current is the label of the combination the dialog starts with; an empty value means it
        // starts with none.
        QTest::addRow("a media key") << int(Qt::Key_MediaPlay) << 0 << "";
        QTest::addRow("a media key with Ctrl") << int(Qt::Key_VolumeUp) << int(Qt::ControlModifier) << "";
        QTest::addRow("F13") << int(Qt::Key_F13) << 0 << "";
        QTest::addRow("a launcher key, replacing a combination") << int(Qt::Key_LaunchMail) << 0
                                                                 << "Ctrl + Alt + K";
        QTest::addRow("a dead key") << int(Qt::Key_Dead_Circumflex) << 0 << "";
    }
    void keys_the_hotkey_cannot_watch_are_refused()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, current);
        KeyCaptureDialog dialog(nullptr, current);
        dialog.show();
        // The dialog is shown and exposed first, so the isVisible checks on the refusal line mean
        // it is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!refused(dialog)->isVisible());
        // (QTest's key clicks know no keys beyond ASCII's.)
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(&dialog, &press);
        // A refused key stores neither string, arms no timer, leaves the dialog open and leaves
        // the key label as it was, whether that was the waiting text or the current combination.
        QVERIFY(!dialog.result_combo);
        QVERIFY(!dialog.result_label);
        QVERIFY(!timer(dialog)->isActive());
        QVERIFY(dialog.isVisible());
        QCOMPARE(key_label(dialog)->text(), current.isEmpty() ? QStringLiteral("等待按键…") : current);
        QVERIFY(refused(dialog)->isVisible());
        QCOMPARE(refused(dialog)->text(), QStringLiteral("此键不能作为快捷键"));
        // The line sits under the key label, inside the card.
        QVERIFY(refused(dialog)->geometry().top() >= key_label(dialog)->geometry().bottom());
        // geometry() is in the parent's coordinates and rect() is in the card's own coordinates,
        // so this containment holds as written when the refusal label's parent is the card.
        QVERIFY(dialog.card()->rect().contains(refused(dialog)->geometry()));

        // A usable key after a refusal is captured normally; it also hides the refusal line and
        // starts the acceptance timer.
        QTest::keyClick(&dialog, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(dialog.result_combo.value_or(QString()), QStringLiteral("<ctrl>+p"));
        QVERIFY(!refused(dialog)->isVisible());
        QVERIFY(timer(dialog)->isActive());
    }

    // Every key Qt can report, alone and with Ctrl: what the capture keeps, the hotkey's parser
    // reads (so the hotkey never falls back to the double Alt unasked), and its label is whole
    // characters, none of the halves or stand-ins that Qt's text of an unnamed key code gives.
    void every_key_is_kept_only_when_the_hotkey_can_watch_it()
    {
        // QMetaEnum lists every enumerator of Qt::Key, so the loop covers each key code Qt names
        // rather than a chosen sample.
        const QMetaEnum keys = QMetaEnum::fromType<Qt::Key>();
        int kept = 0;
        int refused_keys = 0;
        for (int i = 0; i < keys.keyCount(); ++i) {
            const int key = keys.value(i);
            // Each key is tried twice, with no modifiers and with Ctrl, which gives 2 × keyCount()
            // calls of capture_key.
            for (const Qt::KeyboardModifiers mods :
                 {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
                const KeyCapture capture = capture_key(key, mods);
                // Ignored presses, such as modifier keys alone, store nothing and are outside this
                // check.
                if (capture.outcome == KeyCaptureOutcome::ignored)
                    continue;
                // what names the enumerator and the produced string, so a failed check tells which
                // key broke it.
                const QByteArray what = QByteArray(keys.key(i)) + " -> " + capture.text.combo.toUtf8();
                bool parses = true;
                try {
                    nimbrel::platform::parse_combination(capture.text.combo.toStdString());
                } catch (const nimbrel::platform::CombinationError&) {
                    parses = false;
                }
                // The invariant under test is that parse_combination accepts the string exactly
                // when the outcome is captured. A refused key's string must make the parser throw
                // CombinationError, and a captured one must not.
                QVERIFY2(parses == (capture.outcome == KeyCaptureOutcome::captured), what.constData());
                if (capture.outcome != KeyCaptureOutcome::captured) {
                    ++refused_keys;
                    continue;
                }
                ++kept;
                const QString& label = capture.text.label;
                QVERIFY2(!label.isEmpty(), what.constData());
                // Each code point of the label must be a whole, shown character. That rules out
                // U+FFFD and surrogate halves, and allows only printable characters or format
                // characters.
                for (const char32_t c : label.toUcs4()) {
                    // (The soft hyphen's key types a character that is meant to be invisible.)
                    const bool whole = c != 0xfffd && !QChar::isSurrogate(c) &&
                                       (QChar::isPrint(c) || QChar::category(c) == QChar::Other_Format);
                    QVERIFY2(whole, what.constData());
                }
            }
        }
        // Letters, digits, punctuation and the named keys are kept; media keys and the like not.
        QVERIFY(kept > 100);
        QVERIFY(refused_keys > 100);
    }

    // Keys that the button or the focus chain would take for themselves reach the capture.
    void keys_the_button_would_take_data()
    {
        // Each row is a key that a focused button or Qt's focus navigation would normally use,
        // with the combination the dialog must store instead.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("combo");
        QTest::addRow("Space") << int(Qt::Key_Space) << "<space>";
        QTest::addRow("Return") << int(Qt::Key_Return) << "<enter>";
        QTest::addRow("Tab") << int(Qt::Key_Tab) << "<tab>";
        QTest::addRow("Up") << int(Qt::Key_Up) << "<up>";
        QTest::addRow("Right") << int(Qt::Key_Right) << "<right>";
        QTest::addRow("Escape") << int(Qt::Key_Escape) << "<esc>";
    }
    void keys_the_button_would_take()
    {
        QFETCH(int, key);
        QFETCH(QString, combo);
        KeyCaptureDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The button takes no focus, so Space or Return cannot press it while the dialog is
        // waiting for a key.
        QCOMPARE(button(dialog)->focusPolicy(), Qt::NoFocus);
        // The click goes to the focus widget when there is one, as a real key press would, and to
        // the dialog otherwise.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog,
                        Qt::Key(key));
        // Neither Escape nor Return may close the dialog; both are captured like any other key.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result_combo.value_or(QString()), combo);
        // Emitting timeout directly stands for the delay running out without waiting
        // ACCEPT_DELAY_MS; the empty braces supply the signal's private argument.
        Q_EMIT timer(dialog)->timeout({});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

    // The texts depend on whether the dialog starts with a combination. Without one, the key label
    // shows the waiting text and the button has one caption. With one, the key label shows the
    // current label and the hint and button read differently.
    void texts_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("button");
        QTest::addRow("no combination yet") << "" << "请按下任意组合键…\n例如 Ctrl+P、Alt+Space 等" << "等待按键…" << "取消";
        QTest::addRow("replacing one") << "Ctrl + Alt + K"
                                       << "按下新的组合键以替换当前快捷键\n或点击「关闭」保留当前设置"
                                       << "Ctrl + Alt + K" << "关闭";
    }
    void texts()
    {
        QFETCH(QString, current);
        QFETCH(QString, hint);
        QFETCH(QString, shown);
        QFETCH(QString, button);
        KeyCaptureDialog dialog(nullptr, current);
        QCOMPARE(dialog.title_label()->text(), QStringLiteral("设置自定义快捷键"));
        // Width 400 and button height 38 are fixed sizes the dialog must keep.
        QCOMPARE(dialog.width(), 400);
        QCOMPARE(this->hint(dialog)->text(), hint);
        QCOMPARE(key_label(dialog)->text(), shown);
        QCOMPARE(this->button(dialog)->text(), button);
        QCOMPARE(this->button(dialog)->height(), 38);
    }

    // A second press during the delay replaces the stored combination and label. The pending
    // acceptance stays on the first press's schedule instead of starting again.
    void a_second_press_replaces_the_first_and_keeps_its_time()
    {
        KeyCaptureDialog dialog;
        dialog.show();
        QSignalSpy finished(&dialog, &QDialog::finished);
        QTest::keyClick(&dialog, Qt::Key_A, Qt::ControlModifier);
        QTimer* due = timer(dialog);
        // The time left after the first press is the upper bound for the time left after the
        // second; a restarted timer could show more.
        const int first_remaining = due->remainingTime();
        QTest::keyClick(&dialog, Qt::Key_B, Qt::AltModifier);
        QCOMPARE(key_label(dialog)->text(), QStringLiteral("Alt + B"));
        QVERIFY(due->isActive());
        QVERIFY(due->remainingTime() <= first_remaining);  // not started again
        Q_EMIT due->timeout({});
        // Exactly one finished signal shows the dialog closed once, through the timer, with the
        // second combination.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(*dialog.result_combo, QStringLiteral("<alt>+b"));
        QCOMPARE(*dialog.result_label, QStringLiteral("Alt + B"));
    }

    // Clicking the button while an acceptance is pending rejects the dialog. It also stops the
    // timer, so the capture is not accepted afterwards.
    void the_button_within_the_delay_rejects()
    {
        KeyCaptureDialog dialog;
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_K, Qt::ControlModifier);
        QTest::mouseClick(button(dialog), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!timer(dialog)->isActive());  // the due acceptance is dropped
        QVERIFY(!dialog.isVisible());
    }

    // Every string that key capture writes is read back by the input hook's parser as the key
    // that was pressed.
    void named_keys_parse_to_the_same_key_data()
    {
        // Each row pairs a Qt key with the KeyName the parser must return for it. Return and
        // keypad Enter both map to enter.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("name");
        const std::pair<int, KeyName> keys[] = {
            {Qt::Key_Space, KeyName::space},     {Qt::Key_Return, KeyName::enter},
            {Qt::Key_Enter, KeyName::enter},     {Qt::Key_Tab, KeyName::tab},
            {Qt::Key_Escape, KeyName::esc},      {Qt::Key_Backspace, KeyName::backspace},
            {Qt::Key_Delete, KeyName::delete_key}, {Qt::Key_Insert, KeyName::insert},
            {Qt::Key_Home, KeyName::home},       {Qt::Key_End, KeyName::end},
            {Qt::Key_PageUp, KeyName::page_up},  {Qt::Key_PageDown, KeyName::page_down},
            {Qt::Key_Up, KeyName::up},           {Qt::Key_Down, KeyName::down},
            {Qt::Key_Left, KeyName::left},       {Qt::Key_Right, KeyName::right},
            {Qt::Key_CapsLock, KeyName::caps_lock}, {Qt::Key_Print, KeyName::print},
            {Qt::Key_Pause, KeyName::pause},     {Qt::Key_Menu, KeyName::menu},
        };
        // Row names come from QKeySequence's text for the key, so each failing row is named after
        // its key.
        for (const auto& [key, name] : keys)
            QTest::addRow("%s", QKeySequence(key).toString().toUtf8().constData()) << key << int(name);
        // F1 to F12 rely on Qt::Key_F1 + f and KeyName::f1 + f both running in order, so F5 is key
        // Key_F1 + 4 and name f1 + 4.
        for (int f = 0; f < 12; ++f)
            QTest::addRow("F%d", f + 1) << int(Qt::Key_F1 + f) << int(KeyName::f1) + f;
    }
    void named_keys_parse_to_the_same_key()
    {
        QFETCH(int, key);
        QFETCH(int, name);
        // combination_for_key is asked for the key with Ctrl and Alt. The parsed result must be
        // exactly Ctrl, Alt and then the named key, in that order.
        const auto captured = combination_for_key(key, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(captured);
        const std::vector<Key> parsed = nimbrel::platform::parse_combination(captured->combo.toStdString());
        const std::vector<Key> expected = {Key::named(KeyName::ctrl), Key::named(KeyName::alt),
                                           Key::named(static_cast<KeyName>(name))};
        QVERIFY(parsed == expected);
    }

    // Digits with and without Shift must parse back to the digit character itself. Letters with
    // Ctrl and Shift must parse to Ctrl, Shift and the lower-case letter.
    void letters_and_digits_parse_to_the_same_key()
    {
        for (int key = Qt::Key_0; key <= Qt::Key_9; ++key) {
            for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
                const auto captured = combination_for_key(key, mods);
                QVERIFY(captured);
                const auto parsed = nimbrel::platform::parse_combination(captured->combo.toStdString());
                // back() is the last parsed key. In the Shift rows the Shift key comes before it,
                // so only the final key is compared. For Key_3 that is '0' + 3, the character '3'.
                QVERIFY(parsed.back() == Key::character(char32_t('0' + key - Qt::Key_0)));
            }
        }
        for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key) {
            const auto captured = combination_for_key(key, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY(captured);
            const auto parsed = nimbrel::platform::parse_combination(captured->combo.toStdString());
            const std::vector<Key> expected = {Key::named(KeyName::ctrl), Key::named(KeyName::shift),
                                               Key::character(char32_t('a' + key - Qt::Key_A))};
            QVERIFY2(parsed == expected, qPrintable(captured->combo));
        }
        // The plus key, whose strings end in two plus signs.
        const auto plus = nimbrel::platform::parse_combination(
            combination_for_key(Qt::Key_Plus, Qt::ControlModifier)->combo.toStdString());
        QVERIFY(plus.back() == Key::character(U'+'));
    }

};

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot, feeding
// each *_data slot's rows to its test.
QTEST_MAIN(TestKeyCaptureDialog)
#include "test_key_capture_dialog.moc"
