// The clipboard lent for taking another window's selection: what it holds is kept as bytes, the
// window's copy is read as Unicode text, and the kept forms are put back.
#include "platform/clipboard_loan.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "base/wide_text.h"

namespace nimbrel {
namespace {

// Another program may hold the clipboard open for a moment (a clipboard viewer reading it).
constexpr int OPEN_TRIES = 10;
constexpr DWORD OPEN_PAUSE_MS = 2;

class OpenClipboardScope {
public:
    explicit OpenClipboardScope(HWND owner)
    {
        for (int i = 0; i < OPEN_TRIES && !_open; ++i) {
            _open = OpenClipboard(owner) != FALSE;
            if (!_open)
                Sleep(OPEN_PAUSE_MS);
        }
    }
    ~OpenClipboardScope()
    {
        if (_open)
            CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    explicit operator bool() const { return _open; }

private:
    bool _open = false;
};

// Forms whose data is a block of memory, which can be copied as bytes and put back. Bitmaps,
// palettes and metafile pictures are handles of another kind (Windows makes CF_BITMAP from the
// kept CF_DIB again); private and GDI ranges hold handles too. OLE's own entries describe a data
// object of the program that set them, which the restored clipboard no longer has.
bool is_memory_form(UINT format)
{
    switch (format) {
    case CF_BITMAP:
    case CF_DSPBITMAP:
    case CF_PALETTE:
    case CF_METAFILEPICT:
    case CF_DSPMETAFILEPICT:
    case CF_ENHMETAFILE:
    case CF_DSPENHMETAFILE:
    case CF_OWNERDISPLAY: return false;
    default: break;
    }
    if ((format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST) ||
        (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST))
        return false;
    if (format >= 0xC000) {
        wchar_t name[64] = {};
        const int length = GetClipboardFormatNameW(format, name, 64);
        const std::wstring_view view(name, static_cast<std::size_t>(std::max(length, 0)));
        if (view == L"Ole Private Data" || view == L"DataObject")
            return false;
    }
    return true;
}

struct KeptForm {
    UINT format = 0;
    std::vector<unsigned char> bytes;
    // CF_ENHMETAFILE, copied as a metafile of its own.
    HENHMETAFILE metafile = nullptr;
};

class WinClipboardLoan : public ClipboardLoan {
public:
    ~WinClipboardLoan() override
    {
        _drop_kept();
        if (_owner)
            DestroyWindow(_owner);
    }

    bool keep() override
    {
        _drop_kept();
        _lent = false;
        const OpenClipboardScope clipboard(_owner_window());
        if (!clipboard)
            return false;
        _sequence = GetClipboardSequenceNumber();
        for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
            const HANDLE data = GetClipboardData(format);
            if (!data)
                continue;
            if (format == CF_ENHMETAFILE) {
                if (HENHMETAFILE copy = CopyEnhMetaFileW(static_cast<HENHMETAFILE>(data), nullptr))
                    _kept.push_back({format, {}, copy});
                continue;
            }
            if (!is_memory_form(format))
                continue;
            const SIZE_T size = GlobalSize(data);
            const void* bytes = size > 0 ? GlobalLock(data) : nullptr;
            if (!bytes)
                continue;
            const auto* first = static_cast<const unsigned char*>(bytes);
            _kept.push_back({format, std::vector<unsigned char>(first, first + size), nullptr});
            GlobalUnlock(data);
        }
        _lent = true;
        return true;
    }

    bool changed() override { return _lent && GetClipboardSequenceNumber() != _sequence; }

    std::string give_back() override
    {
        std::string text;
        if (changed()) {
            const OpenClipboardScope clipboard(_owner_window());
            if (clipboard) {
                text = _unicode_text();
                EmptyClipboard();
                _restore();
            }
        }
        _lent = false;
        _drop_kept();
        return text;
    }

private:
    HWND _owner_window()
    {
        // A message-only window of its own owns the clipboard while the kept forms go back:
        // a clipboard emptied without an owner takes no data.
        if (!_owner)
            _owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        return _owner;
    }

    static std::string _unicode_text()
    {
        const HANDLE data = GetClipboardData(CF_UNICODETEXT);
        if (!data)
            return {};
        const SIZE_T size = GlobalSize(data) / sizeof(wchar_t);
        const auto* chars = static_cast<const wchar_t*>(GlobalLock(data));
        if (!chars)
            return {};
        const std::wstring_view wide(chars, wcsnlen(chars, size));
        std::string text = from_wide(wide);
        GlobalUnlock(data);
        return text;
    }

    // Puts the kept forms on the emptied clipboard; the clipboard owns them from then on.
    void _restore()
    {
        for (KeptForm& form : _kept) {
            if (form.metafile) {
                if (SetClipboardData(form.format, form.metafile))
                    form.metafile = nullptr;
                continue;
            }
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, form.bytes.size());
            void* target = memory ? GlobalLock(memory) : nullptr;
            if (!target) {
                if (memory)
                    GlobalFree(memory);
                continue;
            }
            std::memcpy(target, form.bytes.data(), form.bytes.size());
            GlobalUnlock(memory);
            if (!SetClipboardData(form.format, memory))
                GlobalFree(memory);
        }
    }

    void _drop_kept()
    {
        for (KeptForm& form : _kept)
            if (form.metafile)
                DeleteEnhMetaFile(form.metafile);
        _kept.clear();
    }

    HWND _owner = nullptr;
    DWORD _sequence = 0;
    bool _lent = false;
    std::vector<KeptForm> _kept;
};

}  // namespace

std::unique_ptr<ClipboardLoan> make_clipboard_loan()
{
    return std::make_unique<WinClipboardLoan>();
}

}  // namespace nimbrel
