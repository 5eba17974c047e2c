// The seam between the platform and what a person sees and does. The
// platform keeps the model of everything and calls a desktop only to present
// it; it waits through the desktop's event loop (event_loop.h). A desktop
// reports a person's input back through the calls of desktop_input.h, never
// by calling program code. No call here may block in a private loop: a modal
// thing is shown at once and its answer comes back later, while the platform
// waits for it in its own nested loop.
//
// The seam speaks in its own terms: what a desktop presents is named here,
// and the platform translates its own bits into these, one place for each
// kind of thing. Where a view also carries the program's bits as it asked
// for them (a style, flags), they are there for a test's record of what was
// asked, and a desktop never presents from them.
#pragma once

#include "platform/desktop/event_loop.h"
#include "platform/winapi/types.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Names one modal thing (a popup, a message box, a common dialog) from the
// moment the platform shows it until its answer comes back.
enum class KDesktopToken : std::uint32_t {};

// One icon of the notification area as the platform holds it.
struct KIconView {
    HWND hwnd;
    UINT id = 0;
    HICON icon;
    std::string tip;
};

// What a person did on an icon of the notification area, as desktops tell
// it: a docked icon reports clicks, an item what its host was asked for
// (most often on a click).
enum class KIconAction {
    // The icon's menu was asked for: the secondary button, or a host that
    // shows the item's menu or asks the item for one.
    kContextMenu,
    // The primary button pressed and released, where a desktop tells a
    // single click apart; the first click of a double click is one.
    kClick,
    // The icon's own action: a double click, or a host's activation of the
    // item (which a host sends on one click).
    kActivate,
    // The middle button, or a host's secondary activation.
    kSecondaryActivate,
};

// The picture beside a balloon's text.
enum class KBalloonIcon { kNone, kInformation, kWarning, kError };

// A balloon from an icon: a short message the desktop shows beside it (or as
// a notification of its own) for a while, then takes away. At most one per
// icon: a new one takes the place of the one shown. An empty text takes it
// away.
struct KBalloonView {
    HWND hwnd;
    UINT id = 0;
    std::string title;
    std::string text;
    DWORD flags = 0;    // recorded: the NIIF_ flags as the program gave them
    UINT timeoutMs = 0; // as the program asked; a desktop keeps to its own bounds
    KBalloonIcon icon = KBalloonIcon::kNone;
    bool silent = false; // shown without the sound that comes with it otherwise
};

// A popup as it stood when tracking began: the platform owns the real menu,
// which may change or die while the snapshot is shown.
struct KMenuEntryView {
    enum class Kind { kString, kSeparator, kPopup };
    Kind kind = Kind::kString;
    UINT id = 0; // command id of a string entry
    std::string text;
    bool enabled = true;
    bool checked = false;
    bool isDefault = false;
    HBITMAP bmpUnchecked;                 // picture in the check-mark place, when not checked
    HBITMAP bmpChecked;                   // ... and when checked
    std::vector<KMenuEntryView> children; // the submenu of a popup entry
};

// Where a popup stands against its point, across and down: from it (its
// left or top edge there), centred on it, or up to it (its right or bottom
// edge there).
enum class KPopupAlign { kFrom, kCenter, kTo };

struct KPopupRequest {
    HWND owner;
    POINT at;
    UINT flags = 0; // recorded: the TPM_ flags as the program gave them
    std::vector<KMenuEntryView> entries;
    KPopupAlign across = KPopupAlign::kFrom;
    KPopupAlign down = KPopupAlign::kFrom;
};

// The buttons a person ends a box or a common dialog with. They are numbered
// as the platform numbers its answers (IDOK...), so that a test's script in
// the platform's numbers and the seam's answer are one value.
enum class KAnswerButton : int {
    kNone = 0,
    kOk = 1,
    kCancel = 2,
    kAbort = 3,
    kRetry = 4,
    kIgnore = 5,
    kYes = 6,
    kNo = 7,
};

// The picture of a message box.
enum class KBoxIcon { kNone, kError, kQuestion, kWarning, kInformation };

struct KMessageBoxRequest {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style = 0;                     // recorded: the MB_ flags as the program gave them
    std::vector<KAnswerButton> buttons; // in the order they stand
    KAnswerButton defaultButton = KAnswerButton::kNone; // one of `buttons`
    KBoxIcon icon = KBoxIcon::kNone;
};

enum class KCommonDialogKind { kFileOpen, kFileSave, kFont, kColor, kPrint };

struct KFileFilter {
    std::string description;
    std::string pattern; // patterns separated by ';'
};

// A font as the font dialog shows and returns it (the fields of a logical font).
struct KFontChoice {
    LONG height = 0;
    LONG width = 0;
    LONG escapement = 0;
    LONG orientation = 0;
    LONG weight = 0;
    BYTE italic = 0;
    BYTE underline = 0;
    BYTE strikeOut = 0;
    BYTE charSet = 0;
    BYTE outPrecision = 0;
    BYTE clipPrecision = 0;
    BYTE quality = 0;
    BYTE pitchAndFamily = 0;
    std::string faceName;
    int pointSize = 0; // in tenths of a point
    COLORREF color = 0;
};

// What is printed: everything, the pages from fromPage to toPage, or the
// selection.
enum class KPrintRange { kAll, kPages, kSelection };

// The print dialog's settings, as the program gives them and as the person
// leaves them.
struct KPrintChoice {
    WORD copies = 1;
    WORD fromPage = 0;
    WORD toPage = 0;
    WORD minPage = 0;
    WORD maxPage = 0;
    KPrintRange range = KPrintRange::kAll;
    bool collate = false;
    bool printToFile = false;
    std::string printer;
    // Recorded, in a request: the PD_ flags as the program gave them. What
    // the person chose comes back in the fields above, never in this.
    DWORD flags = 0;
};

// What a common dialog lets the person do, beyond its kind.
struct KCommonDialogOptions {
    bool mustExist = false;        // file open: only a file that is there
    bool confirmOverwrite = false; // file save: asks before a file is replaced
    bool pageRange = true;         // print: pages from-to can be chosen
    bool selection = true;         // print: the selection can be chosen
    bool printToFile = true;       // print: printing to a file can be chosen
};

// One request for every common dialog; only the fields of its kind are used.
struct KCommonDialogRequest {
    KCommonDialogKind kind = KCommonDialogKind::kFileOpen;
    HWND owner;
    DWORD flags = 0; // recorded: the OFN_, CF_, CC_ or PD_ flags as the program gave them
    KCommonDialogOptions options;
    std::string title;
    // file open and save
    std::vector<KFileFilter> filters;
    int filterIndex = 1; // 1-based, as the platform counts
    std::string fileName;
    std::string initialDir;
    std::string defaultExt;
    // font
    KFontChoice font;
    // colour
    COLORREF color = 0;
    std::array<COLORREF, 16> customColors{};
    // print
    KPrintChoice print;
};

// The answer to a modal thing. code: for a popup the chosen command id, 0 when
// dismissed; for a message box the KAnswerButton pressed, 0 when closed
// without one; for a common dialog KAnswerButton::kOk, with the choice in its
// fields, or kCancel.
struct KModalAnswer {
    int code = 0;
    std::string path;
    int filterIndex = 1;
    KFontChoice font;
    COLORREF color = 0;
    std::array<COLORREF, 16> customColors{};
    KPrintChoice print;
};

// What a control of a dialog is. A control of a class the platform does not
// know is kOther, and shows its text.
enum class KControlKind {
    kPushButton,
    kDefaultPushButton, // the one Enter presses
    kCheckBox,
    kRadioButton,
    kGroupBox,
    kText,
    kPicture,
    kEdit,
    kOther,
};

enum class KTextAlign { kLeft, kCenter, kRight };

// A dialog window and its controls as the dialog manager presents them.
// Rectangles are in dialog units, as in the template.
struct KControlView {
    HWND hwnd;
    int id = 0;
    std::string className; // recorded: the name of the window class
    std::string text;
    DWORD style = 0; // recorded: the window's style bits
    RECT rect;
    KControlKind kind = KControlKind::kOther;
    bool enabled = true;
    bool visible = true;
    // A text, a group box's title: a single '&' marks the next letter (and
    // is not shown), "&&" shows one '&'; false shows the text as it is.
    bool ampersandMarks = true;
    KTextAlign align = KTextAlign::kLeft;
    // An edit box.
    bool numbersOnly = false; // refuses every character but the digits
    bool readOnly = false;
    bool password = false; // shows no character of its text
    HICON picture;         // a picture's icon; null for none
};

struct KDialogView {
    HWND hwnd;
    std::string caption;
    DWORD style = 0; // recorded: the window's style bits
    RECT rect;
    std::string fontName;
    int fontSize = 0;
    bool modal = false;
    // The title bar's buttons besides Close, which every dialog has.
    bool minimizeBox = false;
    bool maximizeBox = false;
    std::vector<KControlView> controls;
    HWND focus; // the control that has the focus as the dialog is shown; null for none
};

// What a person does to a dialog. The platform turns each into the messages
// that input makes: a focus move, keystrokes (WM_CHAR) into a control, an
// edit of the whole text (one change, as a widget that edits its own text
// reports it at each key), a button press (focus, then BM_CLICK), or a key
// (WM_KEYDOWN/WM_KEYUP) to the focused window.
struct KDialogInput {
    enum class Kind {
        kFocus,   // move the focus to control `id`
        kType,    // type `text` into control `id` where its caret stands
        kReplace, // replace the text of control `id` by typing `text`
        kEdited,  // the person's editing left `text` in control `id`
        kPress,   // press button `id`
        kKey,     // press `key`
    };
    // The keys a dialog hears of as keys; all else is typing or a press.
    // They are numbered as the platform numbers its keys (VK_RETURN...), so
    // that a script in the platform's numbers and the seam's key are one value.
    static constexpr UINT kEnter = 0x0D;
    static constexpr UINT kEscape = 0x1B;
    static constexpr UINT kTab = 0x09;
    Kind kind = Kind::kFocus;
    int id = 0;
    std::string text;
    UINT key = 0; // kEnter, kEscape or kTab
};

// A program to start: the platform has split its command line into words and
// found the file that runs. The desktop starts it detached from this process
// (a session of its own, standard input from /dev/null, only the standard
// descriptors, every signal at its default and none blocked, nobody waiting
// for it), adding to its environment what hands it the focus where the
// desktop has a way (a startup id, an activation token).
struct KProcessRequest {
    std::string program;                  // the file to run: an absolute path
    std::vector<std::string> args;        // its words, the first as written
    std::vector<std::string> environment; // NAME=value, as it gets them
    std::string directory;                // its working folder
};

enum class KStartOutcome {
    kStarted,
    kNotFound,      // the file is gone
    kNotExecutable, // not a file this user may run
    kBadFormat,     // nothing the system knows how to run
    kNoResources,   // no process could be made
    kNoDesktop,     // there is no desktop to start it on
};

struct KStartResult {
    KStartOutcome outcome = KStartOutcome::kStarted;
    int processId = 0; // of the started program; 0 when none started
};

// A file, folder or address to open with the application the person chose
// for it, through the desktop's own opener. Answered through KInputAnswer
// like a modal thing, with a KOpenOutcome as the code.
struct KOpenRequest {
    HWND owner;
    std::string target;                   // an absolute path, or an address (scheme:...)
    bool isPath = false;                  // target is a path of the file system
    std::vector<std::string> environment; // what the opener gets, NAME=value
    std::string directory;                // the opener's working folder
};

enum class KOpenOutcome : int {
    kOpened = 1,
    kNotFound = 2,      // the file or folder is not there
    kNoApplication = 3, // nothing is set to open it
    kFailed = 4,        // the application, or the opener, failed
    kNoOpener = 5,      // there is no opener to hand it to
};

// Something to tell the person who started the program, on standard error
// or wherever the desktop keeps such things, never in a box: why the icon
// could not be shown, that the program waits for a panel, a toolkit's own
// complaint.
enum class KDiagnosticKind {
    kNotice,  // what the program does meanwhile
    kWarning, // something did not work; the program goes on without it
    kFatal,   // the program cannot go on, and ends
};

struct KDiagnostic {
    KDiagnosticKind kind = KDiagnosticKind::kWarning;
    std::string text; // one line as the person reads it, "kestro: " and all, no newline
};

class KDesktop {
public:
    virtual ~KDesktop() = default;

    // Facts about the desktop.
    virtual POINT CursorPos() = 0;
    virtual int LogPixelsX() = 0;
    virtual int LogPixelsY() = 0;

    // The notification area. IconAdded returns false when there is none.
    virtual bool IconAdded(const KIconView& icon) = 0;
    virtual void IconModified(const KIconView& icon) = 0;
    virtual void IconRemoved(HWND hwnd, UINT id) = 0;
    // A balloon from an icon that the desktop has (IconAdded took it).
    virtual void IconBalloon(const KBalloonView& balloon) = 0;

    // Modal things: shown at once, answered later through KInputAnswer with
    // the same token. CloseModal takes one away unanswered (the program quits).
    // A request stays alive and unchanged from its Show call until the
    // platform has taken the token's answer from its queue or CloseModal
    // has returned: the platform waits for the answer in a nested loop with
    // the request on its stack. A desktop may read it in place until then,
    // not after; an answer only reaches the platform once the desktop's
    // handler has returned, so a presentation that stops reading when it
    // answers or hides is safe.
    virtual void ShowPopup(KDesktopToken token, const KPopupRequest& request) = 0;
    virtual void ShowMessageBox(KDesktopToken token, const KMessageBoxRequest& request) = 0;
    virtual void ShowCommonDialog(KDesktopToken token, const KCommonDialogRequest& request) = 0;
    virtual void CloseModal(KDesktopToken token) = 0;

    // Programs and documents. StartProcess returns once the program has
    // started or could not; nothing waits for it after. OpenDocument is
    // answered later with a KOpenOutcome (CloseModal gives up waiting: the
    // opening itself goes on).
    virtual KStartResult StartProcess(const KProcessRequest& request) = 0;
    virtual void OpenDocument(KDesktopToken token, const KOpenRequest& request) = 0;

    // Dialogs and their controls. Input comes back through KInputDialog.
    virtual void DialogShown(const KDialogView& dialog) = 0;
    virtual void DialogHidden(HWND dialog) = 0;

    // Changes to any window; a desktop passes over the windows it does not show.
    virtual void WindowTextChanged(HWND hwnd, const std::string& text) = 0;
    virtual void WindowEnabledChanged(HWND hwnd, bool enabled) = 0;
    virtual void WindowVisibleChanged(HWND hwnd, bool visible) = 0;
    virtual void FocusChanged(HWND focus) = 0;
    virtual void WindowDestroyed(HWND hwnd) = 0;
    // A window's menu bar was drawn anew: the program changed its menus (it
    // does as it reads its menu again). A desktop that hands a popup's
    // entries to others before it is shown may tell them; nothing else
    // follows from it.
    virtual void MenusChanged(HWND hwnd);

    // The one sink of diagnostics, reached through KReportDiagnostic. Each
    // is written to standard error as a line of its own, unless a desktop
    // keeps them elsewhere (the headless desktop records them).
    virtual void Diagnostic(const KDiagnostic& diagnostic);
};

// The process-wide desktop and its loop, chosen explicitly: nothing is
// installed until a backend installs itself. Until then (and after it is
// gone) a null desktop stands in that shows nothing, answers nothing and
// says so on standard error once; its loop says that nothing can come.
KDesktop& KCurrentDesktop();
KEventLoop& KCurrentLoop();
// Installs a backend's desktop and loop (not owned; they must outlive their
// use); two nullptrs take it away again.
void KInstallDesktop(KDesktop* desktop, KEventLoop* loop);
// Hands a diagnostic to the current desktop, wherever it arises: before a
// desktop is installed, and after, the null desktop writes it to standard
// error (and says nothing of its own about it).
void KReportDiagnostic(KDiagnosticKind kind, std::string text);

// Opens the desktop the executable was built with and installs it, handing it
// the command line (a toolkit takes its own options from it before the
// program starts). A desktop whose notification area may come after the
// program (a panel started with the same session) waits for it up to
// `panelWait` before it returns; zero waits not at all. False, with the
// reason, when there is none to open: no display, or a build without a
// display backend. Each backend target defines it; an executable links
// exactly one.
bool KStartDesktop(int& argc, char** argv, std::chrono::seconds panelWait, std::string& reason);
// Takes down what KStartDesktop opened, once the program has ended: the null
// desktop stands in again for whatever lets go of windows and icons after.
// Called before the process's exit handlers run, while all of the toolkit is
// still there. Each backend target defines it beside KStartDesktop.
void KEndDesktop();
