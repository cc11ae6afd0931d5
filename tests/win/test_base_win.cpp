// The ground on Windows: the error log's records and CR LF line breaks, the crash capture in a
// child process that really faults, paths with Chinese letters, and the start with the session.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest.h>

#include <windows.h>

#include <shellapi.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "base/crash_capture.h"
#include "base/error_log.h"
#include "base/exception_description.h"
#include "base/safe_run.h"
#include "base/wide_text.h"
#include "platform/autostart.h"
#include "platform/executable_path.h"
#include "win_test_support.h"

namespace {

using nimbrel::test::TempDir;

// n is the count of characters GetModuleFileNameW wrote, so the string does not include the
// terminating null.
std::wstring own_path()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, n);
}

// Runs the program at `exe` as a child in one of the modes of child_main; its exit code.
DWORD run_child(const std::wstring& exe, const std::wstring& mode, const std::wstring& arg)
{
    // Builds "exe" --child mode "arg", which main splits back into four wide arguments. Both paths
    // are quoted because the test paths contain spaces.
    std::wstring command = L"\"" + exe + L"\" --child " + mode + L" \"" + arg + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command-line buffer, so it is given the writable data() of
    // a local string.
    REQUIRE(CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &process));
    // Waits at most 60 seconds. The exit code is read first and a hung child is then terminated.
    // The REQUIRE below fails the test only after both handles are closed.
    const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    REQUIRE(waited == WAIT_OBJECT_0);
    return code;
}

// The child's side: the program's set-up, then the failure the parent asked for.
int child_main(const std::wstring& mode, const std::wstring& arg)
{
    // Writes executable_path() to the file named by arg. This mode sets up no log and no crash
    // capture.
    if (mode == L"exe-path") {
        nimbrel::test::write_file(arg, nimbrel::executable_path());
        return 0;
    }
    // The log is opened before the capture is installed, so the crash is recorded in the file that
    // the parent then reads.
    nimbrel::open_error_log(nimbrel::from_wide(arg));
    nimbrel::install_crash_capture();
    // Windows' own report dialog would wait for a person.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    // A store through a null pointer raises an access violation. volatile keeps the store from
    // being optimised away, and the exit code becomes EXCEPTION_ACCESS_VIOLATION.
    if (mode == L"fault") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (mode == L"terminate") {
        // An exception leaving a std::thread's function calls std::terminate.
        std::thread([] { throw std::runtime_error("lost in a worker"); }).join();
    }
    // Reached only by a mode that does not crash.
    return 0;
}

// Overlapping matches count, because each search restarts one character after the last match: "aa"
// in "aaa" counts 2.
int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Returns false for a \n not preceded by \r, or a \r not followed by \n, including at the first or
// last character. Empty text passes.
bool every_line_break_is_crlf(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return false;
    }
    return true;
}

// "YYYY-MM-DD hh:mm:ss,mmm [ERROR] " at the start of the text.
bool starts_with_record_head(const std::string& text)
{
    // Each 'd' accepts any ASCII digit and every other character must match exactly, so only the
    // layout of the time stamp is checked, not whether it is a real time.
    const std::string shape = "dddd-dd-dd dd:dd:dd,ddd [ERROR] ";
    if (text.size() < shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i])
            return false;
    }
    return true;
}

}  // namespace

// The earlier record shows that the log is appended to, not replaced. Each \n of the message must
// come back as \r\n.
TEST_CASE("a record is appended in the log's format, UTF-8, with CR LF line breaks")
{
    TempDir dir;
    const auto path = dir.path() / L"error.log";
    nimbrel::test::write_file(path, "earlier record\r\n");
    REQUIRE(nimbrel::open_error_log(nimbrel::from_wide(path.wstring())));
    CHECK(nimbrel::error_log_path() == nimbrel::from_wide(path.wstring()));
    nimbrel::log_error("Unhandled exception:\nTraceback (most recent call last):\n  main\n"
                       "nimbrel::Error: 已粘贴 failed\n");
    const std::string text = nimbrel::test::read_file(path);
    const std::string earlier = "earlier record\r\n";
    REQUIRE(text.compare(0, earlier.size(), earlier) == 0);
    const std::string record = text.substr(earlier.size());
    CHECK(starts_with_record_head(record));
    const std::string message = "Unhandled exception:\r\nTraceback (most recent call last):\r\n"
                                "  main\r\nnimbrel::Error: 已粘贴 failed\r\n\r\n";
    // The record ends with the converted message plus one more CR LF, which leaves a blank line
    // after a message that already ended in a line break.
    CHECK(record.substr(record.size() - message.size()) == message);
    CHECK(every_line_break_is_crlf(text));
}

TEST_CASE("the time stamp pads the milliseconds")
{
    // 1765791000007 ms leaves 7 in the millisecond place, which must be printed as ,007. The
    // record ends with a bare \n, so the CR LF seen in files is produced when the record is
    // written.
    const std::string record = nimbrel::format_log_record(1765791000007LL, "Boom");
    CHECK(starts_with_record_head(record));
    const std::string end = ",007 [ERROR] Boom\n";
    CHECK(record.substr(record.size() - end.size()) == end);
}

TEST_CASE("records from threads never interleave")
{
    TempDir dir;
    const auto path = dir.path() / L"error.log";
    REQUIRE(nimbrel::open_error_log(nimbrel::from_wide(path.wstring())));
    // Long messages widen each write, so an interleaving would land inside a record and break the
    // parse below.
    const std::string long_message(2000, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                nimbrel::log_error("line1\n" + long_message);
        });
    for (auto& t : threads)
        t.join();
    const std::string text = nimbrel::test::read_file(path);
    CHECK(every_line_break_is_crlf(text));
    // Parses the file record by record: a head line ending in " [ERROR] line1", then exactly 2000
    // x's, then CR LF. No blank line follows, because the message has no trailing line break.
    size_t at = 0;
    int records = 0;
    while (at < text.size()) {
        const auto first = text.find("\r\n", at);
        REQUIRE(first != std::string::npos);
        // first - 14 is the start of the 14 characters " [ERROR] line1" just before the line
        // break.
        CHECK(text.compare(first - 14, 14, " [ERROR] line1") == 0);
        const auto second = text.find("\r\n", first + 2);
        REQUIRE(second != std::string::npos);
        CHECK(second - (first + 2) == long_message.size());
        at = second + 2;
        ++records;
    }
    // 4 threads with 50 records each.
    CHECK(records == 4 * 50);
}

TEST_CASE("a worker's failure is logged with the thread's name and the calls")
{
    TempDir dir;
    const auto path = dir.path() / L"error.log";
    REQUIRE(nimbrel::open_error_log(nimbrel::from_wide(path.wstring())));
    bool ok = true;
    std::thread([&] {
        // safe_run returns false when the callable throws, after writing a record that names the
        // thread. The exception does not leave the thread, so join returns normally.
        ok = nimbrel::safe_run("keyboard-listener", [] { throw nimbrel::Error("gone"); });
    }).join();
    CHECK_FALSE(ok);
    const std::string text = nimbrel::test::read_file(path);
    CHECK(count(text, " [ERROR] Thread keyboard-listener crashed:\r\n"
                      "Traceback (most recent call last):\r\n") == 1);
    // The calls come from the place of the throw, named by module.
    CHECK(text.find("  test_base_win.exe") != std::string::npos);
    // The record closes with the exception's type and message, then a blank line.
    CHECK(text.find("\r\nnimbrel::Error: gone\r\n\r\n") != std::string::npos);
}

TEST_CASE("the program finds its own path in a folder with Chinese letters")
{
    TempDir dir;
    // The copy's name contains Chinese letters and a space. The child's reported path, in UTF-8,
    // must equal the copy's path.
    const std::wstring copy = (dir.path() / L"提示词 程序.exe").wstring();
    REQUIRE(CopyFileW(own_path().c_str(), copy.c_str(), FALSE));
    const auto out = dir.path() / L"路径.txt";
    CHECK(run_child(copy, L"exe-path", out.wstring()) == 0);
    CHECK(nimbrel::test::read_file(out) == nimbrel::from_wide(copy));
}

TEST_CASE("starting with the session is the value Nimbrel under the user's Run key, quoted")
{
    const wchar_t* const run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::string program = "C:\\Program Files\\提示词 工具\\nimbrel.exe";
    const auto autostart = nimbrel::platform::make_autostart(program);
    // RegGetValueW takes the size in bytes, so 512 wide characters fit. A missing value, or any
    // failed read, gives the marker (none).
    auto stored = [&]() -> std::wstring {
        wchar_t value[512];
        DWORD size = sizeof value;
        if (RegGetValueW(HKEY_CURRENT_USER, run_key, L"Nimbrel", RRF_RT_REG_SZ, nullptr, value, &size)
            != ERROR_SUCCESS)
            return L"(none)";
        return value;
    };

    // Starts from disabled, so a value left over from an earlier run cannot decide the outcome.
    REQUIRE(autostart->set_enabled(false).empty());
    CHECK_FALSE(autostart->enabled());
    CHECK(stored() == L"(none)");

    REQUIRE(autostart->set_enabled(true).empty());
    CHECK(autostart->enabled());
    // Quoted, so that the space in the folder does not cut the command.
    CHECK(stored() == L"\"" + nimbrel::to_wide(program) + L"\"");
    // Turned on again: still the one value.
    CHECK(autostart->set_enabled(true).empty());
    CHECK(stored() == L"\"" + nimbrel::to_wide(program) + L"\"");

    REQUIRE(autostart->set_enabled(false).empty());
    CHECK_FALSE(autostart->enabled());
    CHECK(stored() == L"(none)");
    // Turning off what is already off is no failure.
    CHECK(autostart->set_enabled(false).empty());
}

TEST_CASE("a crash in a child process leaves one record")
{
    // For each case: the child's mode, its expected exit code, the record's head, and a part of
    // its last line.
    struct Case {
        const wchar_t* mode;
        DWORD exit_code;
        const char* head;
        const char* last_line;
    };
    const Case cases[] = {
        {L"fault", EXCEPTION_ACCESS_VIOLATION,
         " [ERROR] Fatal exception EXCEPTION_ACCESS_VIOLATION (0xC0000005):\r\n"
         "Traceback (most recent call last):\r\n",
         "\r\nEXCEPTION_ACCESS_VIOLATION at "},
        // std::abort ends the process with status 3.
        {L"terminate", 3,
         " [ERROR] Unhandled exception:\r\nTraceback (most recent call last):\r\n"
         "  std::terminate\r\n",
         "\r\nstd::runtime_error: lost in a worker\r\n\r\n"},
    };
    TempDir dir;
    const std::wstring copy = (dir.path() / L"提示词 程序.exe").wstring();
    REQUIRE(CopyFileW(own_path().c_str(), copy.c_str(), FALSE));
    for (const Case& c : cases) {
        CAPTURE(nimbrel::from_wide(c.mode));
        // Each mode writes its own log, named after the mode, next to the same copy of the
        // program.
        const auto log = dir.path() / (std::wstring(c.mode) + L" 日志.log");
        CHECK(run_child(copy, c.mode, log.wstring()) == c.exit_code);
        const std::string text = nimbrel::test::read_file(log);
        CAPTURE(text);
        // One [ERROR] marker only: no second record is written for the same crash.
        CHECK(count(text, " [ERROR] ") == 1);
        CHECK(starts_with_record_head(text));
        CHECK(text.find(c.head) != std::string::npos);
        CHECK(text.find(c.last_line) != std::string::npos);
        CHECK(every_line_break_is_crlf(text));
    }
    // The fault's calls begin at the faulting instruction, in the module with the Chinese name.
    const std::string fault = nimbrel::test::read_file(dir.path() / L"fault 日志.log");
    CAPTURE(fault);
    CHECK(fault.find("\r\n  提示词 程序.exe+0x") != std::string::npos);
    // The capture's own frames, reached through UnhandledExceptionFilter, are not part of the
    // list.
    CHECK(fault.find("UnhandledExceptionFilter") == std::string::npos);
}

int main(int argc, char** argv)
{
    int wargc = 0;
    wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
    // A child started by run_child has exactly four wide arguments with --child second, and runs
    // child_main instead of the tests. The wide arguments keep Chinese paths intact.
    if (wargv && wargc == 4 && std::wstring(wargv[1]) == L"--child")
        return child_main(wargv[2], wargv[3]);
    LocalFree(wargv);
    // Otherwise doctest runs the test cases with the ordinary arguments.
    doctest::Context context(argc, argv);
    return context.run();
}
