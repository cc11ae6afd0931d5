/*
 * Translates X11 key symbols into Nimbrel's Key values in two independent lookups: modifier_key_of
 * knows only the sided Alt, Ctrl and Shift symbols, and key_of handles everything else. key_of
 * first folds keypad and alternate symbols onto plain named keys or characters, then falls back to
 * numeric ranges for function keys, keypad digits, Latin-1 and Unicode symbols. Each returns
 * nothing for a symbol it does not know, so a caller can try one after the other.
 */
#include "platform/x11/keysym_names.h"

#include <X11/keysym.h>

namespace nimbrel::platform {

std::optional<Key> modifier_key_of(unsigned long sym)
{
    // Each symbol keeps its side; any symbol outside these cases, such as Meta or Super, gives
    // nothing.
    switch (sym) {
    case XK_Alt_L: return Key::named(KeyName::alt_l);
    // AltGr is the right Alt key on layouts that use it for a third level.
    case XK_Alt_R:
    case XK_ISO_Level3_Shift: return Key::named(KeyName::alt_r);
    case XK_Control_L: return Key::named(KeyName::ctrl_l);
    case XK_Control_R: return Key::named(KeyName::ctrl_r);
    case XK_Shift_L: return Key::named(KeyName::shift_l);
    case XK_Shift_R: return Key::named(KeyName::shift_r);
    default: return std::nullopt;
    }
}

std::optional<Key> key_of(unsigned long sym)
{
    switch (sym) {
    case XK_space:
    case XK_KP_Space: return Key::named(KeyName::space);
    case XK_Return:
    case XK_KP_Enter: return Key::named(KeyName::enter);
    case XK_Tab:
    // ISO_Left_Tab is what Shift+Tab usually reports, and it still names the Tab key.
    case XK_ISO_Left_Tab:
    case XK_KP_Tab: return Key::named(KeyName::tab);
    case XK_Escape: return Key::named(KeyName::esc);
    case XK_BackSpace: return Key::named(KeyName::backspace);
    case XK_Delete:
    case XK_KP_Delete: return Key::named(KeyName::delete_key);
    case XK_Insert:
    case XK_KP_Insert: return Key::named(KeyName::insert);
    case XK_Home:
    case XK_KP_Home: return Key::named(KeyName::home);
    case XK_End:
    case XK_KP_End: return Key::named(KeyName::end);
    case XK_Page_Up:
    case XK_KP_Page_Up: return Key::named(KeyName::page_up);
    case XK_Page_Down:
    case XK_KP_Page_Down: return Key::named(KeyName::page_down);
    case XK_Up:
    case XK_KP_Up: return Key::named(KeyName::up);
    case XK_Down:
    case XK_KP_Down: return Key::named(KeyName::down);
    case XK_Left:
    case XK_KP_Left: return Key::named(KeyName::left);
    case XK_Right:
    case XK_KP_Right: return Key::named(KeyName::right);
    case XK_Caps_Lock: return Key::named(KeyName::caps_lock);
    case XK_Num_Lock: return Key::named(KeyName::num_lock);
    case XK_Scroll_Lock: return Key::named(KeyName::scroll_lock);
    case XK_Print: return Key::named(KeyName::print);
    case XK_Pause: return Key::named(KeyName::pause);
    case XK_Menu: return Key::named(KeyName::menu);
    // Keypad operators yield the same Key as the character on the main keyboard, so the two cannot
    // be told apart afterwards.
    case XK_KP_Add: return Key::character('+');
    case XK_KP_Subtract: return Key::character('-');
    case XK_KP_Multiply: return Key::character('*');
    case XK_KP_Divide: return Key::character('/');
    case XK_KP_Decimal: return Key::character('.');
    case XK_KP_Separator: return Key::character(',');
    case XK_KP_Equal: return Key::character('=');
    default: break;
    }
    // This relies on F1 to F12 being consecutive both as keysyms and in KeyName: XK_F5 is XK_F1 +
    // 4 and gives KeyName::f1 + 4. F13 and above match no range below and give nothing.
    if (sym >= XK_F1 && sym <= XK_F12)
        return Key::named(KeyName(int(KeyName::f1) + int(sym - XK_F1)));
    // Keypad digits become plain digits: XK_KP_7 minus XK_KP_0 is 7, giving '7'.
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return Key::character(char32_t('0' + (sym - XK_KP_0)));
    // Latin-1 symbols are their code points; Unicode symbols carry theirs.
    if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff))
        return Key::character(char32_t(sym));
    // Unicode keysyms are 0x01000000 plus the code point, so 0x010020AC gives U+20AC; the upper
    // bound keeps the result within the last code point, 0x10FFFF.
    if (sym >= 0x01000100 && sym <= 0x0110ffff)
        return Key::character(char32_t(sym - 0x01000000));
    // This covers control-range values such as 0x7f to 0x9f and every other keysym not matched
    // above.
    return std::nullopt;
}

}  // namespace nimbrel::platform
