#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

// Helpers of the Windows tests: folders, files, synthetic input and a window of the test's own.
namespace nimbrel::test {

// A fresh folder under the temporary folder, with Chinese letters in its name, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The UTF-8 form of a file's path in the folder, as Nimbrel's own functions take it.
    std::string utf8(const std::wstring& name) const;

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Dispatches this thread's messages until the condition holds or the time is up (generous:
// the events come from the system, and a loaded machine may be slow).
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 10000);

// One key event through SendInput, as a keyboard would make it.
void send_key(WORD vk, bool down);
// One mouse button event through SendInput at the pointer's position.
void send_mouse(DWORD flags);

// A top-level window holding an edit control that has the keyboard focus. It keeps Alt from
// opening the window menu and counts the mouse buttons it receives.
class EditWindow {
public:
    EditWindow(int x, int y, int width, int height);
    ~EditWindow();
    EditWindow(const EditWindow&) = delete;
    EditWindow& operator=(const EditWindow&) = delete;

    HWND window() const { return window_; }
    std::wstring text() const;
    void clear();
    // Puts `text` into the field with the characters [from, to) selected (none when equal).
    void select(const std::wstring& text, int from, int to);
    // Brings the window to the front and gives the edit control the focus; true when it has it.
    bool focus();

    int middle_downs = 0;
    int middle_ups = 0;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    HWND window_ = nullptr;
    HWND edit_ = nullptr;
};

// Puts Unicode text on the clipboard.
bool set_clipboard_text(HWND owner, const std::wstring& text);
// Puts Unicode text and a block of bytes in a format of the test's own on the clipboard at once.
bool set_clipboard(HWND owner, const std::wstring& text, UINT format, const std::string& bytes);
// The clipboard's Unicode text, and the bytes of one of its formats (empty when absent).
std::wstring clipboard_text();
std::string clipboard_bytes(UINT format);

}  // namespace nimbrel::test
