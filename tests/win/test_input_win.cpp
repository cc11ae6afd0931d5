// The Windows input backends against the desktop's real input: the low-level hooks see what
// SendInput produces and pass it on, the paste chord arrives as Ctrl+V, held modifiers are seen.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest.h>

#include <windows.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/input_hook.h"
#include "platform/key.h"
#include "platform/key_combination.h"
#include "platform/key_injector.h"
#include "platform/window_system.h"
#include "win_test_support.h"

namespace {

using namespace nimbrel::platform;
using nimbrel::test::EditWindow;
using nimbrel::test::send_key;
using nimbrel::test::send_mouse;
using nimbrel::test::wait_until;
using Held = nimbrel::KeyInjector::HeldModifiers;
using Result = nimbrel::KeyInjector::Result;

// What a listener's callbacks saw, in order, as text: "press <alt_l>", "click middle up".
class Recorder {
public:
    // The returned callback records what followed by the key's text; key("press") seeing left Alt
    // adds "press <alt_l>". what must outlive the callback, as string literals do.
    KeyCallback key(const char* what)
    {
        return [this, what](const Key& key) { add(std::string(what) + " " + key_text(key)); };
    }

    ClickCallback click()
    {
        // names is indexed by the button's value, in the order left, middle, right, other.
        return [this](int x, int y, MouseButton button, bool pressed) {
            const char* names[] = {"left", "middle", "right", "other"};
            add(std::string("click ") + names[int(button)] + (pressed ? " down " : " up ") +
                std::to_string(x) + "," + std::to_string(y));
        };
    }

    // Returns a copy taken under the lock, because callbacks add events on the listener's thread
    // while the test reads.
    std::vector<std::string> events()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

    // Used with wait_until, so a list that is still being filled is never compared.
    bool has(size_t n)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_.size() >= n;
    }

private:
    void add(std::string event)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(std::move(event));
    }

    std::mutex mutex_;
    std::vector<std::string> events_;
};

// Sends a press and then a release of the same virtual key.
void tap(WORD vk)
{
    send_key(vk, true);
    send_key(vk, false);
}

// One window in front for the whole run, its text cleared and its focus taken back by each
// test: under Wine without a window manager, destroying a window waits two seconds for a
// manager that never answers.
EditWindow& front_window()
{
    // Created on first use and shared by every test case.
    static EditWindow window(100, 100, 300, 200);
    window.clear();
    window.middle_downs = 0;
    window.middle_ups = 0;
    return window;
}

// One event per line, so a failed CHECK prints both lists in a readable form.
std::string joined(const std::vector<std::string>& events)
{
    std::string text;
    for (const auto& e : events)
        text += e + "\n";
    return text;
}

}  // namespace

TEST_CASE("the keyboard hook sees SendInput's keys and passes them on")
{
    EditWindow& window = front_window();
    REQUIRE(window.focus());
    Recorder seen;
    const auto listener =
        make_input_hook()->make_keyboard_listener(seen.key("press"), seen.key("release"));
    listener->start();
    CHECK(listener->is_alive());

    // Plain letters arrive as a and b. While Ctrl and Shift are held, K arrives upper case. The
    // generic VK_CONTROL and VK_SHIFT are reported as left-side keys.
    tap('A');
    tap('B');
    tap(VK_LMENU);
    tap(VK_RMENU);
    send_key(VK_CONTROL, true);
    send_key(VK_SHIFT, true);
    tap('K');
    send_key(VK_SHIFT, false);
    send_key(VK_CONTROL, false);
    tap(VK_F5);
    tap(VK_NUMPAD7);

    const std::vector<std::string> expected = {
        "press a",          "release a",        "press b",         "release b",
        "press <alt_l>",    "release <alt_l>",  "press <alt_r>",   "release <alt_r>",
        "press <ctrl_l>",   "press <shift_l>",  "press K",         "release K",
        "release <shift_l>", "release <ctrl_l>", "press <f5>",      "release <f5>",
        "press 7",          "release 7",
    };
    REQUIRE(wait_until([&] { return seen.has(expected.size()); }));
    // Compares the whole ordered list, so a missing, extra or reordered event fails the check.
    CHECK(joined(seen.events()) == joined(expected));
    // Every event went on to the window in front (the keypad's 7 is Home there, as Num Lock
    // is off on this display).
    CHECK(wait_until([&] { return window.text() == L"ab"; }));
    CHECK(listener->is_alive());
}

TEST_CASE("the mouse hook sees the buttons and passes them on")
{
    EditWindow& window = front_window();
    REQUIRE(window.focus());
    Recorder seen;
    const auto listener = make_input_hook()->make_mouse_listener(seen.click());
    listener->start();
    // Every click reports the cursor position, which is why 200,180 appears in each expected
    // event.
    REQUIRE(SetCursorPos(200, 180));

    send_mouse(MOUSEEVENTF_MIDDLEDOWN);
    send_mouse(MOUSEEVENTF_MIDDLEUP);
    // A wheel turn must produce no click event; only the four middle-button events are expected.
    send_mouse(MOUSEEVENTF_WHEEL);
    send_mouse(MOUSEEVENTF_MIDDLEDOWN);
    send_mouse(MOUSEEVENTF_MIDDLEUP);

    const std::vector<std::string> expected = {
        "click middle down 200,180", "click middle up 200,180",
        "click middle down 200,180", "click middle up 200,180",
    };
    REQUIRE(wait_until([&] { return seen.has(expected.size()); }));
    CHECK(joined(seen.events()) == joined(expected));
    // The window itself also received both presses and both releases, so the hook passed them on.
    CHECK(wait_until([&] { return window.middle_downs == 2 && window.middle_ups == 2; }));
}

TEST_CASE("a listener stopped from another thread delivers nothing more and its thread ends")
{
    EditWindow& window = front_window();
    REQUIRE(window.focus());
    Recorder stopped_one;
    auto listener =
        make_input_hook()->make_keyboard_listener(stopped_one.key("press"), stopped_one.key("release"));
    listener->start();
    // Calling start a second time on a running listener throws nimbrel::Error.
    CHECK_THROWS_AS(listener->start(), nimbrel::Error);
    // stop is called from a thread other than the one that started the listener. Once it returns,
    // the listener is no longer alive.
    std::thread([&] { listener->stop(); }).join();
    CHECK_FALSE(listener->is_alive());

    // A second listener shows when the keys have gone through the system.
    Recorder witness;
    const auto second =
        make_input_hook()->make_keyboard_listener(witness.key("press"), witness.key("release"));
    second->start();
    tap('Q');
    REQUIRE(wait_until([&] { return witness.has(2); }));
    // By the time the witness has seen Q pressed and released, the stopped listener has recorded
    // nothing.
    CHECK(stopped_one.events().empty());
    // The handle of a listener not marked as background waits for its thread: this returns
    // only when the thread has ended.
    listener.reset();
}

TEST_CASE("a failing callback ends its listener, which then counts as dead")
{
    EditWindow& window = front_window();
    REQUIRE(window.focus());
    const auto listener = make_input_hook()->make_keyboard_listener(
        [](const Key&) { throw std::runtime_error("callback failed"); }, [](const Key&) {});
    listener->mark_background();
    listener->start();
    tap('Z');
    // The exception thrown by the callback ends the listener without reaching the test, and
    // is_alive turns false.
    CHECK(wait_until([&] { return !listener->is_alive(); }));
    // The keys still reached the window.
    CHECK(wait_until([&] { return window.text() == L"z"; }));
}

TEST_CASE("the paste chord reaches the window in front as Ctrl+V")
{
    EditWindow& window = front_window();
    REQUIRE(window.focus());
    const std::wstring prompt = L"请总结这段文字 (summary)";
    REQUIRE(nimbrel::test::set_clipboard_text(window.window(), prompt));
    Recorder seen;
    const auto listener =
        make_input_hook()->make_keyboard_listener(seen.key("press"), seen.key("release"));
    listener->start();

    const auto keys = nimbrel::make_key_injector();
    // With no chord given, send_paste sends left Ctrl with v. The window pastes the clipboard's
    // text, and the hook sees the four events in order.
    CHECK(keys->send_paste(Held::Wait) == Result::Ok);

    CHECK(wait_until([&] { return window.text() == prompt; }));
    REQUIRE(wait_until([&] { return seen.has(4); }));
    CHECK(joined(seen.events()) ==
          joined({"press <ctrl_l>", "press v", "release v", "release <ctrl_l>"}));
}

TEST_CASE("a modifier the user holds makes the paste wait, unless told to go ahead")
{
    EditWindow& window = front_window();
    REQUIRE(window.focus());
    REQUIRE(nimbrel::test::set_clipboard_text(window.window(), L"x"));
    const auto keys = nimbrel::make_key_injector();
    // For each modifier, Wait gives Retry while the key is down and Ok once it is released.
    // wait_until polls because the new key state need not be visible at once.
    for (const WORD vk : {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_LMENU, VK_RMENU, VK_LWIN}) {
        CAPTURE(vk);
        send_key(vk, true);
        CHECK(wait_until([&] { return keys->send_paste(Held::Wait) == Result::Retry; }));
        send_key(vk, false);
        CHECK(wait_until([&] { return keys->send_paste(Held::Wait) == Result::Ok; }));
    }
    // Caps Lock is a latch, not a held modifier.
    tap(VK_CAPITAL);
    // A Caps Lock that is on does not hold the paste back. The second tap turns it off again.
    CHECK(keys->send_paste(Held::Wait) == Result::Ok);
    tap(VK_CAPITAL);
    // Told to go ahead, the chord goes out with Shift still down.
    send_key(VK_LSHIFT, true);
    CHECK(wait_until([&] { return keys->send_paste(Held::Wait) == Result::Retry; }));
    // Ignore skips the held-modifier check that Wait applies.
    CHECK(keys->send_paste(Held::Ignore) == Result::Ok);
    send_key(VK_LSHIFT, false);
}

TEST_CASE("the window system brings a window to the front and minimises it")
{
    EditWindow& window = front_window();
    EditWindow other(500, 100, 200, 100);
    REQUIRE(window.focus());
    const auto windows = nimbrel::make_window_system();
    // The WindowId is the window's HWND reinterpreted as the library's id type.
    const auto id = reinterpret_cast<nimbrel::WindowId>(other.window());
    CHECK(windows->focused_window() == reinterpret_cast<nimbrel::WindowId>(window.window()));
    CHECK(windows->force_foreground(id));
    CHECK(wait_until([&] { return windows->focused_window() == id; }));
    CHECK(windows->minimize(id));
    CHECK(wait_until([&] { return IsIconic(other.window()) != FALSE; }));
    // Id 0 names no window, and force_foreground returns false for it.
    CHECK_FALSE(windows->force_foreground(0));
}

TEST_CASE("keys compare in canonical form: lower case by the system's Unicode tables")
{
    // Pairs of input and expected canonical key: upper-case Latin, Greek, Cyrillic and
    // supplementary-plane letters become lower case, while lower case, a digit and a CJK character
    // stay unchanged.
    const std::pair<char32_t, char32_t> cases[] = {
        {U'K', U'k'}, {U'k', U'k'}, {U'Ä', U'ä'}, {U'Σ', U'σ'}, {U'Я', U'я'}, {U'7', U'7'},
        {U'提', U'提'}, {U'\U00010400', U'\U00010428'},
    };
    for (const auto& [in, out] : cases) {
        CAPTURE(std::uint32_t(in));
        CHECK(canonical_key(Key::character(in)) == Key::character(out));
    }
    // Named keys in angle brackets are joined by +, and the character key in the parsed list is
    // lowered as well.
    CHECK(parse_combination("<ctrl>+<shift>+K") ==
          std::vector<Key>{Key::named(KeyName::ctrl), Key::named(KeyName::shift), Key::character(U'k')});
    // A byte that is not valid UTF-8 makes parse_combination throw CombinationError.
    CHECK_THROWS_AS(parse_combination("<ctrl>+\xff"), CombinationError);
}
