// Taking the text selected in another window on Windows: the window in front is sent Ctrl+C,
// what it copies is read, and the clipboard is put back as it was, other forms included.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest.h>

#include <windows.h>

#include <string>

#include "platform/clipboard_loan.h"
#include "platform/key.h"
#include "platform/key_injector.h"
#include "win_test_support.h"

namespace {

using nimbrel::test::EditWindow;
using nimbrel::test::wait_until;
using Held = nimbrel::KeyInjector::HeldModifiers;
using Result = nimbrel::KeyInjector::Result;

const nimbrel::KeyInjector::Chord CTRL_C = {nimbrel::platform::Key::named(nimbrel::platform::KeyName::ctrl),
                                            nimbrel::platform::Key::character(U'c')};

EditWindow& front_window()
{
    static EditWindow window(100, 100, 400, 120);
    return window;
}

UINT own_format()
{
    static const UINT format = RegisterClipboardFormatW(L"Nimbrel test bytes");
    return format;
}

// The bytes of the format of the test's own, with a zero inside.
const std::string OWN_BYTES("\x01\x02\x00\x03\xff", 5);
const std::wstring BEFORE = L"剪贴板原来的内容 📋 before";

}  // namespace

TEST_CASE("the selection of the window in front is copied and the clipboard comes back")
{
    EditWindow& window = front_window();
    REQUIRE(window.focus());
    window.select(L"请翻译：选中的文字 selected 😀 and more", 4, 21);
    REQUIRE(nimbrel::test::set_clipboard(window.window(), BEFORE, own_format(), OWN_BYTES));
    const auto loan = nimbrel::make_clipboard_loan();
    REQUIRE(loan);
    const auto keys = nimbrel::make_key_injector();

    REQUIRE(loan->keep());
    CHECK_FALSE(loan->changed());
    REQUIRE(keys->send_paste(Held::Wait, CTRL_C) == Result::Ok);
    REQUIRE(wait_until([&] { return loan->changed(); }));
    CHECK(loan->give_back() == "选中的文字 selected 😀");

    CHECK(nimbrel::test::clipboard_text() == BEFORE);
    CHECK(nimbrel::test::clipboard_bytes(own_format()).substr(0, OWN_BYTES.size()) == OWN_BYTES);
    // The window's text is untouched: Ctrl+C only copied.
    CHECK(window.text() == L"请翻译：选中的文字 selected 😀 and more");
}

TEST_CASE("with nothing selected nothing is copied and the clipboard stays as it is")
{
    EditWindow& window = front_window();
    REQUIRE(window.focus());
    window.select(L"no selection here", 3, 3);
    REQUIRE(nimbrel::test::set_clipboard(window.window(), BEFORE, own_format(), OWN_BYTES));
    const DWORD sequence = GetClipboardSequenceNumber();
    const auto loan = nimbrel::make_clipboard_loan();
    const auto keys = nimbrel::make_key_injector();

    REQUIRE(loan->keep());
    REQUIRE(keys->send_paste(Held::Wait, CTRL_C) == Result::Ok);
    // The wait Nimbrel gives a window to copy.
    CHECK_FALSE(wait_until([&] { return loan->changed(); }, 300));
    CHECK(loan->give_back().empty());
    CHECK(GetClipboardSequenceNumber() == sequence);
    CHECK(nimbrel::test::clipboard_text() == BEFORE);
}

TEST_CASE("a loan not taken gives nothing back and leaves the clipboard alone")
{
    EditWindow& window = front_window();
    REQUIRE(nimbrel::test::set_clipboard_text(window.window(), BEFORE));
    const auto loan = nimbrel::make_clipboard_loan();
    CHECK_FALSE(loan->changed());
    REQUIRE(nimbrel::test::set_clipboard_text(window.window(), L"changed by another program"));
    CHECK_FALSE(loan->changed());
    CHECK(loan->give_back().empty());
    CHECK(nimbrel::test::clipboard_text() == L"changed by another program");
}
