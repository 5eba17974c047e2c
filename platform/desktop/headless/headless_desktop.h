// The headless desktop: the test bench of the whole program. A virtual
// clock, a notification area you can click, scripted answers for whatever
// modal thing appears next (and a recorded dismissal when none is scripted,
// so a test never hangs), a record of everything shown, and switches that
// make things fail. Its Wait never blocks: a person answers when the program
// waits, and when nothing more can come it says so.
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/desktop/headless/headless_platform_faults.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KEndSignals;

// One step of a scripted dialog session.
struct KDialogStep {
    KDialogInput input;
    // A pause: the person does nothing for that long while the clock runs,
    // so timers fire with the dialog open.
    std::optional<KTime> pauseMs;

    static KDialogStep Focus(int id);
    static KDialogStep Type(int id, std::string text);
    static KDialogStep Replace(int id, std::string text);
    // The box holds `text` after the person's editing, reported as one edit,
    // as a desktop whose widget edits its own text reports each key.
    static KDialogStep Edit(int id, std::string text);
    static KDialogStep Press(int id);
    static KDialogStep Enter();
    static KDialogStep Escape();
    static KDialogStep Tab();
    static KDialogStep Pause(KTime ms);
};

struct KShownPopup {
    KPopupRequest request;
    UINT chosen = 0;        // 0: dismissed
    bool byDefault = false; // no answer was scripted
};

struct KShownMessageBox {
    KMessageBoxRequest request;
    int answer = 0;
    bool byDefault = false;
};

struct KShownDialog {
    KDialogView view;       // kept up to date with control texts while shown
    bool byDefault = false; // no steps were scripted: it was sent Escape
    bool open = true;
};

struct KShownCommonDialog {
    KCommonDialogRequest request;
    KModalAnswer answer;
    bool byDefault = false;
};

// A change to any window as the platform reported it: what a real desktop
// mirrors into its widgets.
struct KWindowEvent {
    enum class Kind { kEnabled, kVisible, kFocus };
    Kind kind = Kind::kFocus;
    HWND hwnd;       // for kFocus the window that has the focus now (null: none)
    bool on = false; // enabled, visible; true for kFocus
};

// A program the desktop was asked to start, or a document to open, and
// what it answered: nothing real is started or opened.
struct KStartedProcess {
    KProcessRequest request;
    KStartOutcome outcome = KStartOutcome::kStarted;
};

struct KOpenedDocument {
    KOpenRequest request;
    KOpenOutcome outcome = KOpenOutcome::kOpened;
};

struct KIconEvent {
    enum class Kind { kAdded, kModified, kRemoved, kTaskbarRecreated };
    Kind kind = Kind::kAdded;
    KIconView icon;
};

class KHeadlessDesktop : public KDesktop, public KEventLoop {
public:
    KHeadlessDesktop();
    // Puts the built-in desktop back when this one is current.
    ~KHeadlessDesktop() override;
    KHeadlessDesktop(const KHeadlessDesktop&) = delete;
    KHeadlessDesktop& operator=(const KHeadlessDesktop&) = delete;

    // Makes this the current desktop over a fresh platform: no windows,
    // menus, timers, queued messages or icons from an earlier session. From
    // then on, as on a real desktop, SIGTERM, SIGINT and SIGHUP end the
    // person's session (a signal raised by the test itself, too), until this
    // desktop goes.
    void Install();

    // The message loop of a test: dispatches until nothing is posted and no
    // timer is due at the current time. Returns false once WM_QUIT was seen.
    bool PumpUntilIdle();
    bool QuitSeen() const { return m_quitSeen; }
    int QuitCode() const { return m_quitCode; }

    // The virtual clock. Advance moves it in steps from one timer deadline to
    // the next, pumping at each, so every tick fires; AdvanceClock only moves it.
    void Advance(KTime ms);
    void AdvanceClock(KTime ms) { m_now += ms; }

    // A whole session run by the program's own loop: each action runs when
    // that loop waits with no modal thing open, one per wait, in order. An
    // action only queues input (a click) or moves the clock (AdvanceClock);
    // it never pumps. Once none is left the loop hears that nothing more
    // will come, and ends as on WM_QUIT.
    void WhenIdle(std::function<void()> action) { m_idle.push_back(std::move(action)); }
    // What a person does beside whatever modal thing is open (a dialog, box,
    // popup or common dialog): right-click the icon with the Options dialog
    // open, double-click it over the About box. Each action runs when the
    // program waits with a modal thing open and the person has nothing due
    // for the innermost one: its answer comes later (`afterMs`), its dialog
    // script pauses, or the script is used up (before the Escape that ends
    // it). One per wait, in order; like WhenIdle, an action only queues input
    // or moves the clock.
    void WhileModal(std::function<void()> action) { m_whileModal.push_back(std::move(action)); }

    // The file system. The real changes of watched files are seen at each
    // wait and each pump, as a real desktop's loop sees them; FileChanged tells of a write
    // to the file at `path` without one (an SHCNE_ event, the update of an
    // item unless told). Either way the window hears of it once the burst is
    // over, on the virtual clock: run it on (AdvanceClock) for that.
    void FileChanged(const std::string& path);
    void FileChanged(const std::string& path, LONG event);

    // The notification area. A right click and a double click come as a
    // desktop reports them; MouseOnIcon sends any one mouse message (a move,
    // a press alone), beyond what a desktop reports.
    void RightClickIcon(HWND hwnd, UINT id);
    void DoubleClickIcon(HWND hwnd, UINT id);
    void MouseOnIcon(HWND hwnd, UINT id, UINT mouseMessage);
    void RecreateTaskbar();
    const std::vector<KIconView>& Icons() const { return m_icons; }
    const KIconView* FindIcon(HWND hwnd, UINT id) const;
    const std::vector<KIconEvent>& IconEvents() const { return m_iconEvents; }
    // Every balloon the icons asked for, in order; one with an empty text
    // took the shown one away.
    const std::vector<KBalloonView>& Balloons() const { return m_balloons; }

    // Scripted answers, each used by the next modal thing of its kind, in
    // order. `afterMs` lets the clock run that long before the answer comes.
    void ChoosePopupEntry(std::string text, KTime afterMs = 0); // '&' may be left out
    void ChoosePopupId(UINT id, KTime afterMs = 0);
    void DismissPopup(KTime afterMs = 0);
    void AnswerMessageBox(int button, KTime afterMs = 0); // IDOK...: a KAnswerButton's number
    void ScriptDialog(std::vector<KDialogStep> steps);
    void AnswerCommonDialog(KModalAnswer answer, KTime afterMs = 0);
    void ChooseFile(std::string path);
    void ChooseFont(KFontChoice font);
    void ChooseColor(COLORREF color);
    void ConfirmPrint();
    void CancelCommonDialog();

    // The record.
    const std::vector<KShownPopup>& Popups() const { return m_popups; }
    const std::vector<KShownMessageBox>& MessageBoxes() const { return m_messageBoxes; }
    const std::vector<KShownDialog>& Dialogs() const { return m_dialogs; }
    const std::vector<KShownCommonDialog>& CommonDialogs() const { return m_commonDialogs; }
    int TimesRanOutOfInput() const { return m_ranOut; }
    // Every program the platform asked to start, and every document to open.
    const std::vector<KStartedProcess>& StartedProcesses() const { return m_started; }
    const std::vector<KOpenedDocument>& OpenedDocuments() const { return m_opened; }
    // Enabled, visible and focus changes of every window, in order.
    const std::vector<KWindowEvent>& WindowEvents() const { return m_windowEvents; }
    // The window that has the focus, as last reported.
    HWND Focus() const { return m_focus; }
    // Menus alive in the platform right now, shown or not.
    std::size_t LiveMenuCount() const;
    // Every diagnostic reported while this desktop was current, in order;
    // none of them reaches standard error.
    const std::vector<KDiagnostic>& Diagnostics() const { return m_diagnostics; }

    // Switches. The version and the timers belong to this desktop and hold
    // from Install() on; the store's switch is the platform's, which
    // Install() turns off again.
    void SetNotifyAreaAvailable(bool available) { m_notifyArea = available; }
    void SetVersion(DWORD version);
    void SetTimersAvailable(bool available);
    DWORD Version() const { return m_faults.Version(); } // in GetVersion's layout
    bool TimersAvailable() const { return m_faults.TimersAvailable(); }
    // Whether files can be watched for changes; off, every watch fails, as
    // where the system's watch limit is reached. Holds from Install() on.
    void SetFileWatchAvailable(bool available);
    bool FileWatchAvailable() const { return m_faults.FileWatchAvailable(); }
    void SetLogPixels(int dpi) { m_dpi = dpi; }
    void SetCursorPos(POINT pt) { m_cursor = pt; }
    // What every start and every opening answers from now on: kStarted and
    // kOpened (as at first) for success, anything else for that failure.
    void SetStartOutcome(KStartOutcome outcome) { m_startOutcome = outcome; }
    void SetOpenOutcome(KOpenOutcome outcome) { m_openOutcome = outcome; }
    // The settings store refuses every change, as a store on a read-only disk does.
    void SetStoreReadOnly(bool readOnly);

    // KEventLoop
    KTime Now() override { return m_now; }
    KWaitResult Wait(KTime until) override;
    void Wake() override {}

    // KDesktop
    POINT CursorPos() override { return m_cursor; }
    int LogPixelsX() override { return m_dpi; }
    int LogPixelsY() override { return m_dpi; }
    bool IconAdded(const KIconView& icon) override;
    void IconModified(const KIconView& icon) override;
    void IconRemoved(HWND hwnd, UINT id) override;
    void IconBalloon(const KBalloonView& balloon) override;
    void ShowPopup(KDesktopToken token, const KPopupRequest& request) override;
    void ShowMessageBox(KDesktopToken token, const KMessageBoxRequest& request) override;
    void ShowCommonDialog(KDesktopToken token, const KCommonDialogRequest& request) override;
    void CloseModal(KDesktopToken token) override;
    KStartResult StartProcess(const KProcessRequest& request) override;
    void OpenDocument(KDesktopToken token, const KOpenRequest& request) override;
    void DialogShown(const KDialogView& dialog) override;
    void DialogHidden(HWND dialog) override;
    void WindowTextChanged(HWND hwnd, const std::string& text) override;
    void WindowEnabledChanged(HWND hwnd, bool enabled) override;
    void WindowVisibleChanged(HWND hwnd, bool visible) override;
    void FocusChanged(HWND focus) override;
    void WindowDestroyed(HWND hwnd) override;
    void Diagnostic(const KDiagnostic& diagnostic) override { m_diagnostics.push_back(diagnostic); }

private:
    struct ScriptedAnswer {
        KModalAnswer answer;
        std::optional<std::string> entryText; // popups chosen by text
        KTime afterMs = 0;
    };
    // An open modal thing, innermost last.
    struct OpenModal {
        bool isDialog = false;
        KDesktopToken token{};
        HWND dialog;
        KModalAnswer answer;
        KTime answerAt = 0;
        std::deque<KDialogStep> steps;
        bool pausing = false; // the front step is a pause that ends at answerAt
        bool escapeSent = false;
    };

    void OpenTokenModal(KDesktopToken token, std::deque<ScriptedAnswer>& script,
                        const KModalAnswer& fallback, bool& byDefault, KModalAnswer& recorded);
    bool FeedInnermost();
    bool LeaveInnermostDialog();
    bool RunWhileModal();

    KTime m_now = 0;
    POINT m_cursor{100, 100};
    int m_dpi = 96;
    bool m_notifyArea = true;
    KHeadlessPlatformFaults m_faults{*this};
    bool m_quitSeen = false;
    int m_quitCode = 0;
    int m_ranOut = 0;

    std::unique_ptr<KEndSignals> m_endSignals;
    HWND m_focus;
    std::vector<KWindowEvent> m_windowEvents;
    std::vector<KIconView> m_icons;
    std::vector<KIconEvent> m_iconEvents;
    std::vector<KBalloonView> m_balloons;

    std::deque<ScriptedAnswer> m_popupScript;
    std::deque<ScriptedAnswer> m_boxScript;
    std::deque<ScriptedAnswer> m_commonScript;
    std::deque<std::vector<KDialogStep>> m_dialogScript;
    std::vector<OpenModal> m_open;
    std::deque<std::function<void()>> m_idle;
    std::deque<std::function<void()>> m_whileModal;

    std::vector<KShownPopup> m_popups;
    std::vector<KShownMessageBox> m_messageBoxes;
    std::vector<KShownDialog> m_dialogs;
    std::vector<KShownCommonDialog> m_commonDialogs;
    std::vector<KStartedProcess> m_started;
    std::vector<KOpenedDocument> m_opened;
    std::vector<KDiagnostic> m_diagnostics;
    KStartOutcome m_startOutcome = KStartOutcome::kStarted;
    KOpenOutcome m_openOutcome = KOpenOutcome::kOpened;
    int m_lastProcessId = 0;
};
