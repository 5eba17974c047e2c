/*
 * Implements the behaviour of a text box: typing, caret keys, selection, length limit and
 * notifications to the parent. The text itself stays with the window, stored through
 * DefWindowProcA, while a table keyed by handle holds the rest from WM_NCCREATE to WM_NCDESTROY.
 * Typed bytes are gathered into characters, filtered and converted by style, then put in place of
 * the selection; a text edited as a whole arrives at once and passes the same rules. Notifications
 * are sent synchronously and a parent may destroy the control in one, so the state must not be
 * touched afterwards without checking the window.
 */
#include "platform/winapi/internal/edit_control.h"

#include "platform/no_destructor.h"
#include "platform/winapi/crt.h"
#include "platform/winapi/dialog.h"
#include "platform/winapi/internal/dialog_keys.h"
#include "platform/winapi/user.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Bounds what a person enters; WM_SETTEXT and EM_REPLACESEL are not held to it.
constexpr std::size_t kDefaultLimit = 32767;
// One below the largest int, so that the length plus a terminator still fits the int that
// GetWindowTextA takes.
constexpr std::size_t kLargestLimit = 0x7FFFFFFE;

// Holds no text, so its offsets can lie beyond the end of a text that was changed elsewhere; the
// functions using them clamp.
struct EditState {
    std::size_t selStart = 0; // byte offsets; selStart may exceed selEnd (the caret end)
    std::size_t selEnd = 0;
    std::size_t limit = kDefaultLimit;
    bool modified = false;
    std::string pending; // the first bytes of a character typed byte by byte
};

std::unordered_map<HWND, EditState>& States() {
    static KNoDestructor<std::unordered_map<HWND, EditState>> states;
    return *states;
}

// Creates a default record for an unknown handle, so it should not be called once WM_NCDESTROY has
// removed one. The reference stays valid while other controls come and go, until this control's
// own entry is erased.
EditState& StateOf(HWND hwnd) {
    return States()[hwnd];
}

std::string TextOf(HWND hwnd) {
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(hwnd)) + 1, '\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The parent's handler runs before this returns and may change or destroy the control.
void Notify(HWND hwnd, WORD code) {
    const HWND parent = GetParent(hwnd);
    if (parent) {
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code),
                     static_cast<LPARAM>(hwnd.Value()));
    }
}

// Offsets that fall inside a character move to its start, so an edit never
// splits one.
std::size_t CharStart(const std::string& text, std::size_t at) {
    // Scans from the beginning, since a character's length is known only from its first byte. In
    // "a", a two-byte character and "b", offset 2 moves back to 1 while 3 stays.
    at = std::min(at, text.size());
    std::size_t i = 0;
    while (i < at) {
        const std::size_t n =
            KMbcsCharLength(reinterpret_cast<const unsigned char*>(text.c_str()) + i);
        if (i + n > at) {
            break;
        }
        i += n;
    }
    return i;
}

// The start of the character before `at`, or 0 at the beginning; in "a" followed by a two-byte
// character, 3 gives 1.
std::size_t PrevChar(const std::string& text, std::size_t at) {
    at = std::min(at, text.size());
    std::size_t i = 0, prev = 0;
    while (i < at) {
        prev = i;
        i += KMbcsCharLength(reinterpret_cast<const unsigned char*>(text.c_str()) + i);
    }
    return prev;
}

// Expects `at` to be the start of a character.
std::size_t NextChar(const std::string& text, std::size_t at) {
    if (at >= text.size()) {
        return text.size();
    }
    return at + KMbcsCharLength(reinterpret_cast<const unsigned char*>(text.c_str()) + at);
}

// Goes directly to DefWindowProcA: a WM_SETTEXT sent to the control would reset the selection and
// the modified flag and notify the parent a second time.
void StoreText(HWND hwnd, const std::string& text) {
    DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Replaces the selection by `insert`, as typing does; false when the limit
// refuses it.
bool ReplaceSelection(HWND hwnd, EditState& s, const std::string& insert, bool typed) {
    std::string text = TextOf(hwnd);
    // The text may have been stored without this control seeing it.
    const std::size_t from = std::min({s.selStart, s.selEnd, text.size()});
    const std::size_t to = std::min(std::max(s.selStart, s.selEnd), text.size());
    // Counts bytes after the selection is removed: in a full box with a limit of 10 and 3 bytes
    // selected, typing one more byte gives 8 and is accepted.
    if (typed && text.size() - (to - from) + insert.size() > s.limit) {
        Notify(hwnd, EN_MAXTEXT);
        return false;
    }
    text.replace(from, to - from, insert);
    // The state is completed before the notifications, so handlers see the new caret, and `s` is
    // not used after them because it may be gone.
    s.selStart = s.selEnd = from + insert.size();
    s.modified = true;
    StoreText(hwnd, text);
    Notify(hwnd, EN_UPDATE);
    Notify(hwnd, EN_CHANGE);
    return true;
}

// Only single-byte characters change case; longer ones pass unchanged. The unsigned cast matters
// because toupper and tolower are undefined for negative values.
std::string Convert(DWORD style, std::string ch) {
    if (ch.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(ch[0]);
        if (style & ES_UPPERCASE) {
            ch[0] = static_cast<char>(std::toupper(c));
        } else if (style & ES_LOWERCASE) {
            ch[0] = static_cast<char>(std::tolower(c));
        }
    }
    return ch;
}

// Valid only for the lead bytes that Feed holds back, 0xC2 to 0xF4.
std::size_t SequenceLength(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

// The characters that this byte completes. A character typed byte by byte is
// held until it is whole; bytes that do not form one are characters of their
// own, as everywhere in the code page.
std::vector<std::string> Feed(EditState& s, unsigned char byte) {
    std::vector<std::string> out;
    if (!s.pending.empty()) {
        // A continuation byte extends the held character: 0xC3 alone yields nothing, and 0xA9
        // after it yields both bytes as one character.
        if ((byte & 0xC0) == 0x80) {
            s.pending += static_cast<char>(byte);
            const std::size_t need = SequenceLength(static_cast<unsigned char>(s.pending[0]));
            if (s.pending.size() < need) {
                return out;
            }
            // The right number of bytes can still be an invalid sequence; then each byte goes out
            // on its own.
            if (KMbcsCharLength(reinterpret_cast<const unsigned char*>(s.pending.c_str())) ==
                need) {
                out.push_back(s.pending);
            } else {
                for (char c : s.pending) {
                    out.emplace_back(1, c);
                }
            }
            s.pending.clear();
            return out;
        }
        // The held character was broken off, so its bytes come out first, followed by the new
        // byte: 0xC3 and then "A" give two characters.
        for (char c : s.pending) {
            out.emplace_back(1, c);
        }
        s.pending.clear();
    }
    // The range of lead bytes in well-formed UTF-8; such a byte waits for the rest of its
    // character.
    if (byte >= 0xC2 && byte <= 0xF4) {
        s.pending = static_cast<char>(byte);
        return out;
    }
    out.emplace_back(1, static_cast<char>(byte));
    return out;
}

bool IsDigit(const std::string& character) {
    return character.size() == 1 && character[0] >= '0' && character[0] <= '9';
}

void OnChar(HWND hwnd, unsigned char c) {
    EditState& s = StateOf(hwnd);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    if (style & ES_READONLY) {
        MessageBeep(0);
        return;
    }
    if (c == '\b') {
        // Backspace also abandons a half-typed character, whose bytes were never part of the text.
        s.pending.clear();
        if (s.selStart == s.selEnd) {
            if (s.selEnd == 0) {
                return;
            }
            // With nothing selected, the character before the caret is selected and then deleted
            // like any selection.
            s.selStart = PrevChar(TextOf(hwnd), s.selEnd);
        }
        ReplaceSelection(hwnd, s, "", true);
        return;
    }
    if (c < 0x20 || c == 0x7F) {
        return; // other control characters are not text
    }
    for (const std::string& character : Feed(s, c)) {
        if ((style & ES_NUMBER) && !IsDigit(character)) {
            MessageBeep(0); // refused, and the platform says so
            continue;
        }
        // A change handler may have destroyed the control, and its state with it.
        if (!ReplaceSelection(hwnd, s, Convert(style, character), true) || !IsWindow(hwnd)) {
            return;
        }
    }
}

// The whole text as the person's edit left it. What typing would refuse is
// refused here too: a read-only box keeps its text, a digits-only box drops
// the other characters, the case styles convert, and the limit cuts it.
void OnEdited(HWND hwnd, const std::string& wanted) {
    EditState& s = StateOf(hwnd);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    if (style & ES_READONLY) {
        MessageBeep(0);
        return;
    }
    std::string text;
    for (std::size_t i = 0; i < wanted.size();) {
        const std::size_t n =
            std::min(KMbcsCharLength(reinterpret_cast<const unsigned char*>(wanted.c_str()) + i),
                     wanted.size() - i);
        // At least one byte is taken each time, so the loop always advances.
        const std::string character = wanted.substr(i, std::max<std::size_t>(n, 1));
        i += character.size();
        const unsigned char lead = static_cast<unsigned char>(character[0]);
        if (character.size() == 1 && (lead < 0x20 || lead == 0x7F)) {
            continue; // control characters are not text
        }
        if ((style & ES_NUMBER) && !IsDigit(character)) {
            MessageBeep(0);
            continue;
        }
        text += Convert(style, character);
    }
    bool bCut = false;
    if (text.size() > s.limit) {
        // Cutting at a character start drops a character that straddles the limit whole: with a
        // limit of 4, three letters and a two-byte character keep just the letters.
        text.resize(CharStart(text, s.limit));
        bCut = true;
    }
    s.pending.clear();
    // An edit that leaves the text as it was neither sets the modified flag nor notifies of a
    // change.
    if (text != TextOf(hwnd)) {
        s.selStart = s.selEnd = text.size();
        s.modified = true;
        StoreText(hwnd, text);
        Notify(hwnd, EN_UPDATE);
        Notify(hwnd, EN_CHANGE);
    }
    if (bCut && IsWindow(hwnd)) {
        Notify(hwnd, EN_MAXTEXT);
    }
}

// Left and right start from the near edge of a selection and then move one character on: with
// bytes 2 to 5 of a plain text selected, left goes to 1 and right to 6.
void OnKey(HWND hwnd, WPARAM key) {
    EditState& s = StateOf(hwnd);
    const std::string text = TextOf(hwnd);
    switch (key) {
    case VK_LEFT:
        s.selStart = s.selEnd = PrevChar(text, std::min(s.selStart, s.selEnd));
        break;
    case VK_RIGHT:
        s.selStart = s.selEnd = NextChar(text, std::max(s.selStart, s.selEnd));
        break;
    case VK_HOME:
        s.selStart = s.selEnd = 0;
        break;
    case VK_END:
        s.selStart = s.selEnd = text.size();
        break;
    case VK_DELETE:
        if (GetWindowLongA(hwnd, GWL_STYLE) & ES_READONLY) {
            return;
        }
        if (s.selStart == s.selEnd) {
            if (s.selEnd >= text.size()) {
                return;
            }
            // The mirror of backspace: the character after the caret is selected, then deleted.
            s.selEnd = NextChar(text, s.selEnd);
        }
        ReplaceSelection(hwnd, s, "", true);
        break;
    default:
        break;
    }
}

// A start of -1 removes the selection and leaves the caret at its higher end. Any other negative
// value means the end of the text, so 0 and -1 select everything. Start may lie after end.
void SetSelection(HWND hwnd, EditState& s, LPARAM start, LPARAM end) {
    const std::string text = TextOf(hwnd);
    if (start == -1) {
        s.selStart = s.selEnd = std::max(s.selStart, s.selEnd); // no selection, caret kept
        return;
    }
    const std::size_t size = text.size();
    const auto clamp = [&](LPARAM v) {
        return v < 0 ? size : CharStart(text, static_cast<std::size_t>(v));
    };
    s.selStart = clamp(start);
    s.selEnd = clamp(end);
}

} // namespace

LRESULT KEditControl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        States()[hwnd] = EditState(); // a handle may come back after a reset: start afresh
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
        States().erase(hwnd);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SETTEXT: {
        // A text set by the program starts afresh: caret at 0, unmodified, no half-typed
        // character. It is stored unfiltered, and the parent is notified even if the text is the
        // same.
        EditState& s = StateOf(hwnd);
        s.selStart = s.selEnd = 0;
        s.modified = false;
        s.pending.clear();
        const LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        Notify(hwnd, EN_UPDATE);
        Notify(hwnd, EN_CHANGE);
        return r;
    }
    case WM_CHAR:
        OnChar(hwnd, static_cast<unsigned char>(wParam));
        return 0;
    case KEM_EDITED: {
        const auto* text = reinterpret_cast<LPCSTR>(lParam);
        OnEdited(hwnd, text ? text : "");
        return TRUE;
    }
    case WM_KEYDOWN:
        // These keys belong to the dialog. They arrive here when the message loop did not offer
        // them to IsDialogMessageA first, or when that declined them.
        if (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE) {
            KHandleDialogKey(hwnd, wParam);
            return 0;
        }
        OnKey(hwnd, wParam);
        return 0;
    case WM_SETFOCUS:
        Notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // A character left half typed is dropped when the focus leaves, so its bytes cannot join
        // something typed later.
        StateOf(hwnd).pending.clear();
        Notify(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE:
        // DLGC_HASSETSEL makes the dialog select the whole text when it moves the focus here.
        // Neither Tab nor all keys are claimed, so Tab, Enter and Escape stay with the dialog.
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case EM_GETSEL: {
        const EditState& s = StateOf(hwnd);
        const DWORD from = static_cast<DWORD>(std::min(s.selStart, s.selEnd));
        const DWORD to = static_cast<DWORD>(std::max(s.selStart, s.selEnd));
        if (wParam) {
            *reinterpret_cast<DWORD*>(wParam) = from;
        }
        if (lParam) {
            *reinterpret_cast<DWORD*>(lParam) = to;
        }
        // The packed result has 16 bits for each end and stops at 65535; for longer texts only the
        // two pointers give exact offsets.
        return MAKELONG(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF));
    }
    case EM_SETSEL:
        // wParam is unsigned, so it is made signed for a start of -1 to be recognised.
        SetSelection(hwnd, StateOf(hwnd), static_cast<LPARAM>(static_cast<INT_PTR>(wParam)),
                     lParam);
        return 0;
    case EM_REPLACESEL: {
        const auto* text = reinterpret_cast<LPCSTR>(lParam);
        ReplaceSelection(hwnd, StateOf(hwnd), text ? text : "", false);
        return 0;
    }
    case EM_LIMITTEXT:
        // Zero asks for the largest limit. A longer text already in the box is not cut.
        StateOf(hwnd).limit = wParam ? std::min<std::size_t>(wParam, kLargestLimit) : kLargestLimit;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(StateOf(hwnd).limit);
    case EM_GETMODIFY:
        return StateOf(hwnd).modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        StateOf(hwnd).modified = wParam != 0;
        return 0;
    case EM_SETREADONLY: {
        const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
        // OnChar, OnEdited and OnKey read the style each time, so the change takes effect with the
        // next input.
        SetWindowLongA(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
        return TRUE;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void KEditControl::Describe(DWORD style, KControlView& view) {
    view.kind = KControlKind::kEdit;
    view.numbersOnly = (style & ES_NUMBER) != 0;
    view.readOnly = (style & ES_READONLY) != 0;
    view.password = (style & ES_PASSWORD) != 0;
}
