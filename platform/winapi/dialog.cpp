// The dialog manager: dialogs built from their templates, their default
// handling (DefDlgProcA), the keyboard interface and the modal loop.
#include "platform/winapi/dialog.h"

#include "platform/desktop/desktop.h"
#include "platform/no_destructor.h"
#include "platform/winapi/ascii.h"
#include "platform/winapi/error.h"
#include "platform/winapi/gdi.h"
#include "platform/winapi/internal/button_control.h"
#include "platform/winapi/internal/dialog_keys.h"
#include "platform/winapi/internal/edit_control.h"
#include "platform/winapi/internal/modal_loop.h"
#include "platform/winapi/internal/modal_owner.h"
#include "platform/winapi/internal/static_control.h"
#include "platform/winapi/kernel.h"
#include "platform/winapi/resources.h"
#include "platform/winapi/user.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One record per dialog window, kept in the Dialogs() map and shared by pointer, so a function
// that took a StatePtr can still read it after the window is gone. The template in `source` is
// pointed to, not copied, and must outlive the dialog: ViewOf reads it again at each showing.
struct DialogState {
    DLGPROC proc = nullptr;
    const kres::Dialog* source = nullptr;
    int baseX = 6;  // pixels per 4 horizontal dialog units
    int baseY = 13; // pixels per 8 vertical dialog units
    // CreateControls also reads IDOK here as "no other default button found so far".
    int defId = IDOK;
    // Set by EndDialog and not cleared again; a dialog that ended before its modal loop starts
    // returns its result at once.
    bool ended = false;
    INT_PTR result = 0;
    bool modal = false;
    // What the desktop was last told, which ShownChanged compares against; not a copy of
    // WS_VISIBLE.
    bool shown = false;
    // The control FocusControl last reached, given the focus again when the dialog window itself
    // receives it. It may have been destroyed since, so it is checked with IsChild before use.
    HWND lastFocus;
    // Each template control's rectangle in dialog units, as the desktop gets it; a child created
    // by other means has no entry.
    std::unordered_map<HWND, RECT> controlUnits;
};

using StatePtr = std::shared_ptr<DialogState>;

std::unordered_map<HWND, StatePtr>& Dialogs() {
    static KNoDestructor<std::unordered_map<HWND, StatePtr>> dialogs;
    return *dialogs;
}

// A dialog's record goes with its window (WM_NCDESTROY).
StatePtr StateOf(HWND hDlg) {
    // A null result is how the rest of the code tells that a window is not a dialog, or is one
    // past its WM_NCDESTROY.
    auto& dialogs = Dialogs();
    auto it = dialogs.find(hDlg);
    return it == dialogs.end() ? nullptr : it->second;
}

// Messages that arrive while CreateWindowExA is still running find no record, so DefDlgProcA gives
// them the default handling.
LRESULT CALLBACK DialogWindowProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefDlgProcA(hDlg, message, wParam, lParam);
}

// A class that already exists is left as it is, which lets each dialog creation call this again.
void RegisterGlobalClass(LPCSTR name, WNDPROC proc, UINT style, int windowExtra) {
    WNDCLASSA wc;
    if (GetClassInfoA(nullptr, name, &wc)) {
        return;
    }
    // Start from zeros whatever the lookup left in the structure, so that the fields not set below
    // are empty.
    wc = WNDCLASSA();
    wc.style = style | CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = windowExtra;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

// The dialog class needs its extra window bytes: DefDlgProcA keeps the message result at offset 0
// and finds the dialog procedure at offset 8.
void RegisterClasses() {
    RegisterGlobalClass(WC_DIALOG, &DialogWindowProc, CS_SAVEBITS, DLGWINDOWEXTRA);
    RegisterGlobalClass(KButtonControl::kClassName, &KButtonControl::WindowProc, 0, 0);
    RegisterGlobalClass(KEditControl::kClassName, &KEditControl::WindowProc, 0, 0);
    RegisterGlobalClass(KStaticControl::kClassName, &KStaticControl::WindowProc, 0, 0);
}

// The screen's vertical resolution as its device context reports it.
int ScreenDpi() {
    HDC dc = GetDC(nullptr);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) {
        ReleaseDC(nullptr, dc);
    }
    return dpi;
}

// The template's font at the desktop's resolution gives the base units; the
// template's 8-point font is 6 by 13 pixels at 96 pixels an inch.
void SetBaseUnits(DialogState& s, const kres::Dialog& t) {
    // A template without DS_SETFONT, or with a point size of 0, counts as 8 points.
    const int points = (t.style & DS_SETFONT) && t.pointSize ? t.pointSize : 8;
    const int dpi = ScreenDpi();
    // MulDiv rounds to the nearest pixel. 12 points at 96 pixels an inch give 72 * 96 / 768 = 9
    // across and 156 * 96 / 768 = 19.5, so 20, down. The floor of 1 keeps a tiny font from
    // collapsing every rectangle to nothing.
    s.baseX = std::max(1, MulDiv(6 * points, dpi > 0 ? dpi : 96, 8 * 96));
    s.baseY = std::max(1, MulDiv(13 * points, dpi > 0 ? dpi : 96, 8 * 96));
}

// Converts the four edges, not position and size, so controls that touch in dialog units also
// touch in pixels. With base units 6 by 13, {7, 7, 57, 21} becomes {11, 11, 86, 34}.
RECT ToPixels(const DialogState& s, RECT r) {
    return RECT{MulDiv(r.left, s.baseX, 4), MulDiv(r.top, s.baseY, 8), MulDiv(r.right, s.baseX, 4),
                MulDiv(r.bottom, s.baseY, 8)};
}

// Turns a template's position and size into edges: 10, 20 with size 50 by 14 gives {10, 20, 60,
// 34}.
RECT Units(short x, short y, short cx, short cy) {
    return RECT{x, y, x + cx, y + cy};
}

// Tests the control's own WS_VISIBLE bit, not whether it can be seen on screen, because the first
// tab stop is looked up while the dialog is still hidden.
bool IsTabStop(HWND hwnd) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Focus moved by the dialog selects the whole text of an edit control, so
// that typing replaces it.
void FocusControl(HWND hDlg, HWND control) {
    // GetNextDlgTabItem returns an empty handle when a dialog has no tab stop, and callers pass
    // that straight on.
    if (!control) {
        return;
    }
    SetFocus(control);
    if (GetFocus() != control) {
        return; // a kill-focus handler put the focus elsewhere
    }
    // The record is looked up only after SetFocus, whose handlers may have destroyed the dialog.
    if (StatePtr s = StateOf(hDlg)) {
        s->lastFocus = control;
    }
    // Only a control that reports DLGC_HASSETSEL is sent EM_SETSEL; the range 0 to -1 means from
    // the start to the end of the text.
    if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
        SendMessageA(control, EM_SETSEL, 0, -1);
    }
}

// A control in the desktop's terms: what every window has, then what its
// class makes of its style.
void DescribeControl(HWND control, const std::string& className, DWORD style, KControlView& view) {
    view.enabled = !(style & WS_DISABLED);
    view.visible = (style & WS_VISIBLE) != 0;
    if (KAsciiSameNoCase(className, KButtonControl::kClassName)) {
        KButtonControl::Describe(style, view);
    } else if (KAsciiSameNoCase(className, KEditControl::kClassName)) {
        KEditControl::Describe(style, view);
    } else if (KAsciiSameNoCase(className, KStaticControl::kClassName)) {
        KStaticControl::Describe(control, style, view);
    } else {
        view.kind = KControlKind::kOther;
    }
}

// Takes a snapshot for the desktop. Caption, texts, styles and focus are read from the live
// windows, but rectangles and font come from the template, in dialog units, so a control moved
// after creation is still reported at its template position.
KDialogView ViewOf(HWND hDlg, const DialogState& s) {
    KDialogView view;
    view.hwnd = hDlg;
    // Serves for the caption and then for each class name; a caption longer than 511 bytes is cut.
    char buffer[512];
    GetWindowTextA(hDlg, buffer, sizeof buffer);
    view.caption = buffer;
    view.style = static_cast<DWORD>(GetWindowLongA(hDlg, GWL_STYLE));
    if (s.source) {
        view.rect = Units(s.source->x, s.source->y, s.source->cx, s.source->cy);
        view.fontName = s.source->fontName ? s.source->fontName : "";
        view.fontSize = s.source->pointSize;
    }
    view.modal = s.modal;
    view.minimizeBox = (view.style & WS_MINIMIZEBOX) != 0;
    view.maximizeBox = (view.style & WS_MAXIMIZEBOX) != 0;
    for (HWND child = GetWindow(hDlg, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        KControlView control;
        control.hwnd = child;
        control.id = GetDlgCtrlID(child);
        GetClassNameA(child, buffer, sizeof buffer);
        control.className = buffer;
        // One byte more than the reported length leaves room for the terminator; the resize then
        // trims the string to what was really copied.
        std::string text(static_cast<std::size_t>(GetWindowTextLengthA(child)) + 1, '\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextA(child, text.data(), static_cast<int>(text.size()))));
        control.text = text;
        control.style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
        DescribeControl(child, control.className, control.style, control);
        auto at = s.controlUnits.find(child);
        // A child that did not come from the template keeps the view's initial rectangle.
        if (at != s.controlUnits.end()) {
            control.rect = at->second;
        }
        view.controls.push_back(std::move(control));
    }
    const HWND focus = GetFocus();
    // A focus outside this dialog is not reported.
    if (focus && IsChild(hDlg, focus)) {
        view.focus = focus;
    }
    return view;
}

// The one place that tells the desktop about showing and hiding. Callers may repeat themselves:
// only a change of state passes, so after ShowWindow an explicit call does nothing if
// WM_SHOWWINDOW already reported it, and fills in when the dialog procedure handled that message
// itself.
void ShownChanged(HWND hDlg, bool show) {
    StatePtr s = StateOf(hDlg);
    if (!s || s->shown == show) {
        return;
    }
    // Recorded before the desktop is called, so a nested call for the same state stops at the
    // check above.
    s->shown = show;
    if (show) {
        KCurrentDesktop().DialogShown(ViewOf(hDlg, *s));
    } else {
        KCurrentDesktop().DialogHidden(hDlg);
    }
}

// Messages whose result the dialog procedure returns itself rather than
// through DWLP_MSGRESULT.
bool ReturnsDirectly(UINT message) {
    // DefDlgProcA clears DWLP_MSGRESULT before each call, so reading the answer from there would
    // lose what the procedure returned for these, such as the brush for a colour message.
    return message == WM_INITDIALOG || message == WM_GETDLGCODE ||
           (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC) || message == 0x0037 ||
           message == 0x0039 || message == 0x002E || message == 0x002F;
}

// What a key or the close box does for button `id`: the dialog hears it as a
// click, unless the button is there but disabled, which only beeps.
void PressButton(HWND hDlg, int id) {
    // A button that does not exist still sends its command, so Escape and the close box work in a
    // dialog without a Cancel button.
    const HWND button = GetDlgItem(hDlg, id);
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), static_cast<LPARAM>(button.Value()));
}

// Reached when the dialog procedure returned zero, or when there is no procedure to ask.
LRESULT DefaultDialogHandling(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // The window is not destroyed here. The procedure hears IDCANCEL and decides whether to
        // end the dialog; passing WM_CLOSE to DefWindowProcA would destroy the window without
        // asking.
        PressButton(hDlg, IDCANCEL);
        return 0;
    case DM_GETDEFID: {
        StatePtr s = StateOf(hDlg);
        // The marker in the high word tells a real answer from a plain 0; KHandleDialogKey checks
        // it.
        return s ? MAKELONG(s->defId, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
        StatePtr s = StateOf(hDlg);
        if (!s) {
            return FALSE;
        }
        // The old default loses its heavy border before the new one gains it. Each is restyled
        // only if it reports itself as the matching kind of push button, so an id that belongs to
        // no push button is recorded without touching any control.
        const HWND old = GetDlgItem(hDlg, s->defId);
        if (old && (SendMessageA(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) {
            SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        }
        s->defId = static_cast<int>(wParam);
        const HWND now = GetDlgItem(hDlg, s->defId);
        if (now && (SendMessageA(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON)) {
            SendMessageA(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        // Two forms of the message: with a nonzero low word in lParam, wParam is the control to
        // focus; otherwise wParam is a direction, nonzero meaning backwards.
        HWND target = LOWORD(lParam) ? HWND::FromValue(static_cast<std::uint32_t>(wParam))
                                     : GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0);
        if (target && IsChild(hDlg, target)) {
            FocusControl(hDlg, target);
        }
        return 0;
    }
    case WM_SETFOCUS: {
        StatePtr s = StateOf(hDlg);
        // The dialog window passes the focus on: to the control that had it last if that is still
        // a child, otherwise to the first tab stop.
        HWND target = s && s->lastFocus && IsChild(hDlg, s->lastFocus)
                          ? s->lastFocus
                          : GetNextDlgTabItem(hDlg, HWND(), FALSE);
        if (target) {
            FocusControl(hDlg, target);
        }
        return 0;
    }
    case WM_SHOWWINDOW:
        ShownChanged(hDlg, wParam != 0);
        return DefWindowProcA(hDlg, message, wParam, lParam);
    case WM_DESTROY:
        // The desktop must hear of the hiding here, while the record still exists; after
        // WM_NCDESTROY ShownChanged would find nothing.
        ShownChanged(hDlg, false);
        return 0;
    case WM_NCDESTROY:
        // Drops only the map's reference. KRunModalDialog may still hold the record and reads the
        // result from it.
        Dialogs().erase(hDlg);
        return DefWindowProcA(hDlg, message, wParam, lParam);
    default:
        return DefWindowProcA(hDlg, message, wParam, lParam);
    }
}

// Creates the controls of the template; false (with the last error of the
// failing creation) when one cannot be made.
bool CreateControls(HWND hDlg, DialogState& s, const kres::Dialog& t, HINSTANCE instance) {
    for (std::size_t i = 0; i < t.count; ++i) {
        const kres::DialogControl& c = t.controls[i];
        const RECT units = Units(c.x, c.y, c.cx, c.cy);
        const RECT px = ToPixels(s, units);
        // Literal text wins; without it a non-negative ordinal is passed as a resource id, and
        // failing both the text is empty.
        const LPCSTR text =
            c.text ? c.text : (c.textOrdinal >= 0 ? MAKEINTRESOURCEA(c.textOrdinal) : "");
        // For a child window the menu argument carries the control's id, which is how GetDlgItem
        // finds it later.
        const HWND control =
            CreateWindowExA(c.exStyle, c.className ? c.className : "", text, c.style | WS_CHILD,
                            px.left, px.top, px.right - px.left, px.bottom - px.top, hDlg,
                            HMENU::FromValue(static_cast<std::uint32_t>(c.id)), instance, nullptr);
        // The controls made so far are left to the caller, whose DestroyWindow on the dialog takes
        // them along.
        if (!control) {
            return false;
        }
        s.controlUnits[control] = units;
        // The class must be checked as well as the style, since other classes use the same bits:
        // ES_CENTER and SS_CENTER also have the value of BS_DEFPUSHBUTTON. Once defId is something
        // other than IDOK, later buttons no longer change it.
        if (c.className && (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
            std::strcmp(c.className, "BUTTON") == 0 && s.defId == IDOK) {
            s.defId = c.id;
        }
    }
    return true;
}

// A modeless dialog shows itself when its template says so; a modal one
// is shown by its loop.
enum class KDialogShow { kAsTemplateSays, kByModalLoop };

// Returns an empty handle if creation fails or if the procedure destroys the dialog during
// WM_INITDIALOG. The template is kept by address and must stay valid as long as the dialog.
HWND CreateFromTemplate(HINSTANCE instance, const kres::Dialog& t, HWND parent, DLGPROC proc,
                        LPARAM param, KDialogShow show) {
    RegisterClasses();
    auto s = std::make_shared<DialogState>();
    s->source = &t;
    SetBaseUnits(*s, t);
    const RECT px = ToPixels(*s, Units(t.x, t.y, t.cx, t.cy));
    // Created without WS_VISIBLE, so nothing appears before the controls exist and WM_INITDIALOG
    // has run; the template's own flag is consulted at the end.
    const HWND hDlg = CreateWindowExA(t.exStyle, WC_DIALOG, t.caption ? t.caption : "",
                                      t.style & ~WS_VISIBLE, px.left, px.top, px.right - px.left,
                                      px.bottom - px.top, parent, HMENU(), instance, nullptr);
    if (!hDlg) {
        return HWND();
    }
    Dialogs()[hDlg] = s;
    SetWindowLongPtrA(hDlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (!CreateControls(hDlg, *s, t, instance)) {
        // Destroying the window may change the last error, and the caller should see the one from
        // the failed control.
        const DWORD error = GetLastError();
        DestroyWindow(hDlg);
        SetLastError(error);
        return HWND();
    }
    // From here on DefDlgProcA calls the procedure. Setting this only after the controls exist
    // keeps messages sent during their creation from reaching it before WM_INITDIALOG.
    s->proc = proc;
    const HWND first = GetNextDlgTabItem(hDlg, HWND(), FALSE);
    const LRESULT focusDefault =
        SendMessageA(hDlg, WM_INITDIALOG, static_cast<WPARAM>(first.Value()), param);
    // The procedure may have destroyed the dialog while initialising it.
    if (!IsWindow(hDlg)) {
        return HWND();
    }
    // A zero answer means the procedure placed the focus itself, so it is left alone.
    if (focusDefault && first) {
        FocusControl(hDlg, first);
    }
    // A dialog that called EndDialog during WM_INITDIALOG is not shown.
    if (show == KDialogShow::kAsTemplateSays && (t.style & WS_VISIBLE) && !s->ended) {
        ShowWindow(hDlg, SW_SHOW);
        ShownChanged(hDlg, true);
    }
    return hDlg;
}

} // namespace

void KRegisterDialogClasses() {
    RegisterClasses();
}

// Serves both IsDialogMessageA and the edit control, which passes on the dialog keys it receives.
// TRUE means the key was consumed, even if it only beeped.
BOOL KHandleDialogKey(HWND from, WPARAM key) {
    HWND hDlg = from;
    // Climbs from the control to the nearest dialog but stops at a window that is not a child:
    // GetParent would return the owner there, and the key would act on a dialog behind it.
    while (hDlg && !StateOf(hDlg)) {
        hDlg = (GetWindowLongA(hDlg, GWL_STYLE) & WS_CHILD) ? GetParent(hDlg) : HWND();
    }
    if (!hDlg) {
        return FALSE;
    }
    const HWND focus = GetFocus();
    // The focused control is asked, not `from`, and may claim the key for itself.
    const LRESULT code = focus ? SendMessageA(focus, WM_GETDLGCODE, key, 0) : 0;
    if (code & DLGC_WANTALLKEYS) {
        return FALSE;
    }
    switch (key) {
    case VK_TAB:
        if (code & DLGC_WANTTAB) {
            return FALSE;
        }
        FocusControl(hDlg, GetNextDlgTabItem(hDlg, focus, FALSE));
        return TRUE;
    case VK_ESCAPE:
        PressButton(hDlg, IDCANCEL);
        return TRUE;
    case VK_RETURN: {
        // A focused push button is the one Enter presses; otherwise the default.
        int id = 0;
        if (focus && (code & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON))) {
            id = GetDlgCtrlID(focus);
        } else {
            const LRESULT def = SendMessageA(hDlg, DM_GETDEFID, 0, 0);
            // The id comes back as 16 bits; the cast restores negative ones, so 0xFFFF becomes -1.
            // If the answer lacks the marker, IDOK stands in.
            id = HIWORD(def) == DC_HASDEFID ? static_cast<SHORT>(LOWORD(def)) : IDOK;
        }
        PressButton(hDlg, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Calls the dialog procedure first and falls back to the default handling when it returns zero.
// The procedure must therefore return FALSE to ask for the default and not call this function,
// which would call the procedure again with the same message.
LRESULT DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    StatePtr s = StateOf(hDlg);
    const DLGPROC proc =
        s ? reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hDlg, DWLP_DLGPROC)) : nullptr;
    if (s && s->proc && proc) {
        // Cleared so that a result left by an earlier message is not returned for this one. A
        // message sent to the dialog from inside the procedure clears it too, so a procedure
        // should set its result last.
        SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, 0);
        const INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
        // The window bytes went with the window, so neither the result slot nor the default
        // handling can be used any more.
        if (!IsWindow(hDlg)) {
            return handled;
        }
        // For WM_INITDIALOG a zero is an answer too: it tells CreateFromTemplate to leave the
        // focus alone.
        if (handled || Msg == WM_INITDIALOG) {
            return ReturnsDirectly(Msg) ? handled : GetWindowLongPtrA(hDlg, DWLP_MSGRESULT);
        }
    } else if (Msg == WM_INITDIALOG) {
        return TRUE; // no procedure: the first tab stop takes the focus
    }
    return DefaultDialogHandling(hDlg, Msg, wParam, lParam);
}

HWND CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    if (!lpTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HWND();
    }
    return CreateFromTemplate(hInstance, *lpTemplate, hWndParent, lpDialogFunc, dwInitParam,
                              KDialogShow::kAsTemplateSays);
}

HWND CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                        DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    const kres::Dialog* t = kres::FindDialog(hInstance, lpTemplateName);
    if (!t) {
        return HWND();
    }
    return CreateFromTemplate(hInstance, *t, hWndParent, lpDialogFunc, dwInitParam,
                              KDialogShow::kAsTemplateSays);
}

// Does not destroy the dialog, which is left hidden for the caller to destroy or run again.
INT_PTR KRunModalDialog(HWND hDlg) {
    StatePtr s = StateOf(hDlg);
    if (!s) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    if (s->ended) {
        return s->result;
    }
    // Set before the dialog is presented, because ViewOf copies it into what the desktop receives.
    s->modal = true;
    // The owner takes no input while the dialog runs, as under a box.
    const KModalOwner ownerLock(GetWindow(hDlg, GW_OWNER));
    if (s->shown) {
        // Shown before it became modal: present it again as modal.
        ShownChanged(hDlg, false);
        ShownChanged(hDlg, true);
    }
    ShowWindow(hDlg, SW_SHOW);
    ShownChanged(hDlg, true);
    // The first function decides when the loop ends, the second offers each message to the dialog.
    // The record is captured by value, so `ended` can be read even after the window is destroyed.
    KRunModalLoop([s, hDlg] { return s->ended || !IsWindow(hDlg); },
                  [hDlg](MSG& msg) { return IsDialogMessageA(hDlg, &msg) != 0; });
    // After EndDialog the dialog is already hidden and this changes nothing; it matters when the
    // loop stopped without it.
    if (IsWindow(hDlg)) {
        ShowWindow(hDlg, SW_HIDE);
        ShownChanged(hDlg, false);
    }
    s->modal = false;
    // Unended, the program is quitting: the dialog goes as if cancelled.
    return s->ended ? s->result : IDCANCEL;
}

// A result of -1 is ambiguous if the procedure itself passes -1 to EndDialog.
INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate,
                                HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    if (!hDialogTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const HWND hDlg = CreateFromTemplate(hInstance, *hDialogTemplate, hWndParent, lpDialogFunc,
                                         dwInitParam, KDialogShow::kByModalLoop);
    if (!hDlg) {
        return -1;
    }
    const INT_PTR result = KRunModalDialog(hDlg);
    // EndDialog only hides the window, so it is destroyed here, unless a handler did so during the
    // loop.
    if (IsWindow(hDlg)) {
        DestroyWindow(hDlg);
    }
    return result;
}

INT_PTR DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                        DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    const kres::Dialog* t = kres::FindDialog(hInstance, lpTemplateName);
    if (!t) {
        return -1;
    }
    return DialogBoxIndirectParamA(hInstance, t, hWndParent, lpDialogFunc, dwInitParam);
}

// Works for modeless dialogs too, but there it only hides the window; the program still has to
// destroy it. A second call replaces the result.
BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
    StatePtr s = StateOf(hDlg);
    if (!s) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Flag and result are stored before hiding, so handlers that run inside ShowWindow already see
    // the dialog as ended.
    s->ended = true;
    s->result = nResult;
    ShowWindow(hDlg, SW_HIDE);
    ShownChanged(hDlg, false);
    // The input that ended the dialog may have been applied while the loop
    // waited; a message makes the loop look at its end again.
    PostMessageA(hDlg, WM_NULL, 0, 0);
    return TRUE;
}

BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
    const HWND control = GetDlgItem(hDlg, nIDDlgItem);
    return control ? SetWindowTextA(control, lpString) : FALSE;
}

UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
    // Emptied first, so a missing control leaves an empty string instead of whatever the buffer
    // held.
    if (lpString && cchMax > 0) {
        lpString[0] = '\0';
    }
    const HWND control = GetDlgItem(hDlg, nIDDlgItem);
    if (!control) {
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(control, lpString, cchMax));
}

BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
    // Room for the longest number, "-2147483648", which takes 12 bytes with its terminator. The
    // value 0xFFFFFFFF is written as "-1" when signed and "4294967295" when not.
    char text[16];
    if (bSigned) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(uValue));
    } else {
        std::snprintf(text, sizeof text, "%u", uValue);
    }
    return SetDlgItemTextA(hDlg, nIDDlgItem, text);
}

// Blanks may lead; then an optional minus (signed only) and digits up to the
// end. Anything else, or a number beyond 32 bits, is not translated.
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
    // Set to FALSE first, so each early return below reports failure; this flag is the only way to
    // tell a real 0 from a refused text.
    if (lpTranslated) {
        *lpTranslated = FALSE;
    }
    char text[64];
    const HWND control = GetDlgItem(hDlg, nIDDlgItem);
    // A text of 64 bytes or more is refused, not cut, because its first part could read as a
    // different number.
    if (!control || GetWindowTextLengthA(control) >= static_cast<int>(sizeof text)) {
        return 0;
    }
    GetWindowTextA(control, text, sizeof text);
    const char* p = text;
    while (*p == ' ') {
        ++p;
    }
    bool negative = false;
    if (bSigned && *p == '-') {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return 0;
    }
    std::uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        // Checked after each digit, so the value is at most 32 bits wide before the next
        // multiplication and the 64-bit sum cannot overflow.
        if (value > 0xFFFFFFFFull) {
            return 0;
        }
    }
    if (*p) {
        return 0;
    }
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
    if (bSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) {
        return 0;
    }
    if (lpTranslated) {
        *lpTranslated = TRUE;
    }
    // A negative number is returned in two's complement: "-5" gives 0xFFFFFFFB, which the caller
    // casts back to int.
    return negative ? static_cast<UINT>(0u - static_cast<UINT>(value)) : static_cast<UINT>(value);
}

LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    const HWND control = GetDlgItem(hDlg, nIDDlgItem);
    return control ? SendMessageA(control, Msg, wParam, lParam) : 0;
}

// TRUE means the message was fully dealt with, dispatch included, and the caller must not dispatch
// it again. FALSE leaves it to the caller, as for a window outside this dialog.
BOOL IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
    if (!lpMsg || !StateOf(hDlg) || !(lpMsg->hwnd == hDlg || IsChild(hDlg, lpMsg->hwnd))) {
        return FALSE;
    }
    // When the focused control claims the key, KHandleDialogKey returns FALSE and the message is
    // dispatched like any other.
    if (lpMsg->message == WM_KEYDOWN &&
        (lpMsg->wParam == VK_TAB || lpMsg->wParam == VK_RETURN || lpMsg->wParam == VK_ESCAPE) &&
        KHandleDialogKey(lpMsg->hwnd, lpMsg->wParam)) {
        return TRUE;
    }
    if (lpMsg->message == WM_KEYUP &&
        (lpMsg->wParam == VK_TAB || lpMsg->wParam == VK_RETURN || lpMsg->wParam == VK_ESCAPE)) {
        return TRUE; // the key went with its press
    }
    TranslateMessage(lpMsg);
    DispatchMessageA(lpMsg);
    return TRUE;
}

// Walks the direct children in window order and wraps around at both ends. With an empty hCtl it
// finds the first tab stop, or the last one when going backwards.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    if (!StateOf(hDlg) && !IsWindow(hDlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return HWND();
    }
    std::vector<HWND> stops;
    for (HWND child = GetWindow(hDlg, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // hCtl is listed even if it is no tab stop itself, so that the search can start from its
        // place.
        if (IsTabStop(child) || child == hCtl) {
            stops.push_back(child);
        }
    }
    if (stops.empty()) {
        return HWND();
    }
    auto at = std::find(stops.begin(), stops.end(), hCtl);
    const std::size_t n = stops.size();
    // If hCtl is not listed, start one place before the wanted end: with three stops, forwards
    // starts at 2 and steps to 0, backwards starts at 0 and steps to 2.
    std::size_t i =
        at == stops.end() ? (bPrevious ? 0 : n - 1) : static_cast<std::size_t>(at - stops.begin());
    // The n steps end back at the start, so a lone tab stop finds itself.
    for (std::size_t step = 0; step < n; ++step) {
        i = bPrevious ? (i + n - 1) % n : (i + 1) % n;
        if (IsTabStop(stops[i])) {
            return stops[i];
        }
    }
    // Reached only when the list holds nothing but hCtl and it is not a tab stop.
    return hCtl;
}

// Independent of any dialog's font, unlike MapDialogRect: 8 by 16 at 96 pixels an inch, 12 by 24
// at 144.
LONG GetDialogBaseUnits() {
    const int dpi = ScreenDpi();
    return MAKELONG(MulDiv(8, dpi, 96), MulDiv(16, dpi, 96));
}

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
    StatePtr s = StateOf(hDlg);
    if (!s || !lpRect) {
        SetLastError(s ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *lpRect = ToPixels(*s, *lpRect);
    return TRUE;
}
