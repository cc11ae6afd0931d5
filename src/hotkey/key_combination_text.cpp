/*
 * Turns one Qt key press into a combination string for the input hook's parser and a label for
 * display, then sorts the press into ignored, refused or captured. combination_for_key collects
 * the held Ctrl, Alt and Shift from MODIFIERS, then a token from QT_KEY_TO_COMBO or else from Qt's
 * portable key name. capture_key builds on it, and hotkey_accepts_combination decides whether the
 * string can be armed.
 */
#include "hotkey/key_combination_text.h"

#include <QKeySequence>
#include <QStringList>

#include "platform/key_combination.h"

// Key_Return and the keypad's Key_Enter both map to <enter>, so either key gives the same
// combination.
const NamedComboKey QT_KEY_TO_COMBO[28] = {
    {Qt::Key_Space, "<space>", "Space"},
    {Qt::Key_Return, "<enter>", "Enter"},
    {Qt::Key_Enter, "<enter>", "Enter"},
    {Qt::Key_Tab, "<tab>", "Tab"},
    {Qt::Key_Escape, "<esc>", "Esc"},
    {Qt::Key_Backspace, "<backspace>", "Backspace"},
    {Qt::Key_Delete, "<delete>", "Delete"},
    {Qt::Key_Insert, "<insert>", "Insert"},
    {Qt::Key_Home, "<home>", "Home"},
    {Qt::Key_End, "<end>", "End"},
    {Qt::Key_PageUp, "<page_up>", "Page Up"},
    {Qt::Key_PageDown, "<page_down>", "Page Down"},
    {Qt::Key_Up, "<up>", "Up"},
    {Qt::Key_Down, "<down>", "Down"},
    {Qt::Key_Left, "<left>", "Left"},
    {Qt::Key_Right, "<right>", "Right"},
    {Qt::Key_F1, "<f1>", "F1"},
    {Qt::Key_F2, "<f2>", "F2"},
    {Qt::Key_F3, "<f3>", "F3"},
    {Qt::Key_F4, "<f4>", "F4"},
    {Qt::Key_F5, "<f5>", "F5"},
    {Qt::Key_F6, "<f6>", "F6"},
    {Qt::Key_F7, "<f7>", "F7"},
    {Qt::Key_F8, "<f8>", "F8"},
    {Qt::Key_F9, "<f9>", "F9"},
    {Qt::Key_F10, "<f10>", "F10"},
    {Qt::Key_F11, "<f11>", "F11"},
    {Qt::Key_F12, "<f12>", "F12"},
};

namespace {

// The modifiers a combination records, in the order it writes them.
struct HeldModifier {
    Qt::KeyboardModifier flag;
    const char* token;
    const char* label;
};
// The array's order fixes the written order: Ctrl before Alt before Shift, whatever order they
// were pressed in.
const HeldModifier MODIFIERS[] = {
    {Qt::ControlModifier, "<ctrl>", "Ctrl"},
    {Qt::AltModifier, "<alt>", "Alt"},
    {Qt::ShiftModifier, "<shift>", "Shift"},
};

// Keys that only modify others. X11 reports the Windows key as Super (Meta only where a layout
// maps it so), and older layouts give AltGr as Mode_switch.
bool is_lone_modifier(int qt_key)
{
    // A press of only one of these yields no combination, so capture_key reports it as ignored and
    // the modifier counts only once another key is pressed.
    switch (qt_key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

const NamedComboKey* named_key(int qt_key)
{
    for (const NamedComboKey& entry : QT_KEY_TO_COMBO) {
        if (entry.qt_key == qt_key)
            return &entry;
    }
    return nullptr;
}

}  // namespace

std::optional<KeyCombinationText> combination_for_key(int qt_key, Qt::KeyboardModifiers modifiers)
{
    if (is_lone_modifier(qt_key))
        return std::nullopt;
    QStringList tokens;
    QStringList labels;
    for (const HeldModifier& modifier : MODIFIERS) {
        if (modifiers.testFlag(modifier.flag)) {
            tokens << QLatin1String(modifier.token);
            labels << QLatin1String(modifier.label);
        }
    }
    if (const NamedComboKey* named = named_key(qt_key)) {
        tokens << QLatin1String(named->token);
        labels << QLatin1String(named->label);
    } else {
        // Keys without a named token fall back on Qt's portable name; Qt::Key_F13, for example,
        // gives the token "f13" and the label "F13".
        const QString text = QKeySequence(qt_key).toString(QKeySequence::PortableText);
        if (!text.isEmpty()) {
            tokens << text.toLower();
            // toUcs4 counts code points, so any single character, ASCII or not, is shown
            // upper-cased, while a longer name keeps Qt's own casing.
            labels << (text.toUcs4().size() == 1 ? text.toUpper() : text);
        }
    }
    // Reached only when no modifier was held and the key gave no text.
    if (tokens.isEmpty())
        return std::nullopt;
    // Ctrl+Alt+H gives "<ctrl>+<alt>+h" for the parser and "Ctrl + Alt + H" for display.
    return KeyCombinationText{tokens.join(QLatin1Char('+')), labels.join(QStringLiteral(" + "))};
}

bool hotkey_accepts_combination(const QString& combo)
{
    // The parsed value is thrown away; only whether parse_combination throws CombinationError
    // decides, and other exceptions propagate.
    try {
        nimbrel::platform::parse_combination(combo.toStdString());
        return true;
    } catch (const nimbrel::platform::CombinationError&) {
        return false;
    }
}

KeyCapture capture_key(int qt_key, Qt::KeyboardModifiers modifiers)
{
    std::optional<KeyCombinationText> text = combination_for_key(qt_key, modifiers);
    if (!text)
        return {};
    // A refused press still carries its combination and label; only a captured one has passed the
    // parser.
    const KeyCaptureOutcome outcome = hotkey_accepts_combination(text->combo)
                                          ? KeyCaptureOutcome::captured
                                          : KeyCaptureOutcome::refused;
    return {outcome, std::move(*text)};
}
