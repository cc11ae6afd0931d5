/*
 * Gives the Windows tests a temporary folder for each process, file reading and writing, synthetic
 * key and mouse input, a popup window with an edit field, and clipboard access. wait_until is the
 * shared message pump: EditWindow's constructor and focus use it so the window's messages are
 * handled on the test's thread before a check runs. The window procedure finds its EditWindow
 * through the pointer passed at creation and kept in the window's user data. The clipboard writers
 * empty the clipboard and then place each format through put_bytes, while the readers copy the
 * bytes out before closing it.
 */
#include "win_test_support.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "base/wide_text.h"

namespace nimbrel::test {

TempDir::TempDir()
{
    // The process id keeps folders of separate test runs apart, and the counter keeps folders of
    // one process apart, for example "… 4120-1" and then "… 4120-2".
    static int counter = 0;
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    path_ = std::filesystem::path(base) /
            (L"nimbrel 提示词 " + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(++counter));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing when removal fails, for example
    // while a file in the folder is still open.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::utf8(const std::wstring& name) const
{
    return from_wide((path_ / name).wstring());
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    // The condition is tested at least once, even with a timeout of 0, and always after the
    // pending messages are dispatched.
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (condition())
            return true;
        if (GetTickCount64() > end)
            return false;
        // Waits at most 10 ms, but wakes as soon as input or a message arrives for this thread.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void send_key(WORD vk, bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    // Right Alt and right Ctrl share scan codes with the left keys, so only the extended flag
    // tells them apart.
    if (vk == VK_RMENU || vk == VK_RCONTROL)
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    SendInput(1, &input, sizeof input);
}

void send_mouse(DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    // With no move flag, dx and dy stay zero and the button acts where the pointer already is.
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

EditWindow::EditWindow(int x, int y, int width, int height)
{
    static const wchar_t* CLASS_NAME = L"NimbrelTestWindow";
    // The class is registered once per process, and every later EditWindow reuses it.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = &EditWindow::procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = CLASS_NAME;
        window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClassW(&window_class);
        registered = true;
    }
    // `this` travels as the creation parameter, and procedure stores it on WM_NCCREATE.
    window_ = CreateWindowExW(WS_EX_TOPMOST, CLASS_NAME, L"Nimbrel test", WS_POPUP | WS_VISIBLE, x,
                              y, width, height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    edit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, width,
                            30, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    // A condition that never holds turns this into a plain 50 ms pump, so both new windows are
    // created and shown before the constructor returns.
    wait_until([] { return false; }, 50);
}

EditWindow::~EditWindow()
{
    DestroyWindow(window_);
}

std::wstring EditWindow::text() const
{
    // The extra slot holds the terminating null that GetWindowTextW writes. The resize to the
    // copied count drops it.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(edit_)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(edit_, text.data(), int(text.size()))));
    return text;
}

void EditWindow::clear()
{
    SetWindowTextW(edit_, L"");
}

void EditWindow::select(const std::wstring& text, int from, int to)
{
    SetWindowTextW(edit_, text.c_str());
    SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
}

bool EditWindow::focus()
{
    SetForegroundWindow(window_);
    SetFocus(edit_);
    // SetForegroundWindow can be refused, so success is judged by waiting until both the
    // foreground and the focus are really ours.
    return wait_until([this] { return GetForegroundWindow() == window_ && GetFocus() == edit_; });
}

LRESULT CALLBACK EditWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Messages that arrive before WM_NCCREATE find no pointer, which is why the cases below test
    // self.
    auto* self = reinterpret_cast<EditWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_SYSCOMMAND:
        // A tap of Alt would open the window menu and take the keys that follow.
        if ((wparam & 0xFFF0) == SC_KEYMENU)
            return 0;
        break;
    case WM_MBUTTONDOWN:
        if (self)
            ++self->middle_downs;
        return 0;
    case WM_MBUTTONUP:
        if (self)
            ++self->middle_ups;
        return 0;
    default: break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

namespace {

bool put_bytes(UINT format, const void* bytes, size_t size)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory)
        return false;
    std::memcpy(GlobalLock(memory), bytes, size);
    GlobalUnlock(memory);
    // Once SetClipboardData accepts the handle, the clipboard owns it. Only on failure is it freed
    // here.
    if (SetClipboardData(format, memory))
        return true;
    GlobalFree(memory);
    return false;
}

std::string bytes_of(UINT format)
{
    const HANDLE data = GetClipboardData(format);
    const void* bytes = data ? GlobalLock(data) : nullptr;
    if (!bytes)
        return {};
    // GlobalSize can exceed the size that was asked for, so the copy may carry trailing bytes.
    std::string copy(static_cast<const char*>(bytes), GlobalSize(data));
    GlobalUnlock(data);
    return copy;
}

}  // namespace

bool set_clipboard_text(HWND owner, const std::wstring& text)
{
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard();
    // The size counts the terminating null: "ab" takes 6 bytes.
    const bool ok = put_bytes(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    CloseClipboard();
    return ok;
}

bool set_clipboard(HWND owner, const std::wstring& text, UINT format, const std::string& bytes)
{
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard();
    // The second format is placed only when the text succeeds.
    const bool ok = put_bytes(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t)) &&
                    put_bytes(format, bytes.data(), bytes.size());
    CloseClipboard();
    return ok;
}

std::wstring clipboard_text()
{
    if (!OpenClipboard(nullptr))
        return L"<clipboard not open>";
    const std::string bytes = bytes_of(CF_UNICODETEXT);
    CloseClipboard();
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    // Cutting at the first null drops the terminator and any extra bytes of the block.
    return text.substr(0, text.find(L'\0'));
}

std::string clipboard_bytes(UINT format)
{
    if (!OpenClipboard(nullptr))
        return "<clipboard not open>";
    std::string bytes = bytes_of(format);
    CloseClipboard();
    return bytes;
}

}  // namespace nimbrel::test
