// The headless desktop: a person who answers from a script when the
// program waits, on a clock that moves only when told or when a scripted
// answer is due.
#include "platform/desktop/headless/headless_desktop.h"

#include "platform/desktop/desktop_input.h"
#include "platform/desktop/end_signals.h"
#include "platform/desktop/headless/headless_platform.h"

#include <algorithm>

namespace {

// Builds a step that carries input. pauseMs stays empty, and that is how FeedInnermost tells such
// a step from a pause.
KDialogStep Step(KDialogInput::Kind kind, int id, std::string text, UINT key) {
    KDialogStep s;
    s.input.kind = kind;
    s.input.id = id;
    s.input.text = std::move(text);
    s.input.key = key;
    return s;
}

// Drops each mnemonic mark and keeps the character after it, so "Save && E&xit" becomes "Save &
// Exit". A lone '&' at the very end has nothing to mark and is kept.
std::string WithoutAmpersands(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i; // "&&" stands for one '&'
        }
        out += text[i];
    }
    return out;
}

// The id of the first choosable entry with that text, exact or with its
// '&' marks left out; 0 when there is none.
UINT FindEntry(const std::vector<KMenuEntryView>& entries, const std::string& text) {
    // Searches depth first, in menu order, so of two entries with the same text the earlier one
    // wins, even when it sits in a submenu.
    for (const KMenuEntryView& e : entries) {
        // A disabled popup entry is skipped with its whole submenu: a person could not open it to
        // reach what is inside.
        if (!e.enabled) {
            continue;
        }
        if (e.kind == KMenuEntryView::Kind::kString &&
            (e.text == text || WithoutAmpersands(e.text) == text)) {
            return e.id;
        }
        if (e.kind == KMenuEntryView::Kind::kPopup) {
            // Zero from a submenu means no match there, and the search goes on with the next
            // sibling.
            if (UINT id = FindEntry(e.children, text)) {
                return id;
            }
        }
    }
    return 0;
}

} // namespace

KDialogStep KDialogStep::Focus(int id) {
    return Step(KDialogInput::Kind::kFocus, id, "", 0);
}
KDialogStep KDialogStep::Type(int id, std::string text) {
    return Step(KDialogInput::Kind::kType, id, std::move(text), 0);
}
KDialogStep KDialogStep::Replace(int id, std::string text) {
    return Step(KDialogInput::Kind::kReplace, id, std::move(text), 0);
}
KDialogStep KDialogStep::Edit(int id, std::string text) {
    return Step(KDialogInput::Kind::kEdited, id, std::move(text), 0);
}
KDialogStep KDialogStep::Press(int id) {
    return Step(KDialogInput::Kind::kPress, id, "", 0);
}
KDialogStep KDialogStep::Enter() {
    return Step(KDialogInput::Kind::kKey, 0, "", KDialogInput::kEnter);
}
KDialogStep KDialogStep::Escape() {
    return Step(KDialogInput::Kind::kKey, 0, "", KDialogInput::kEscape);
}
KDialogStep KDialogStep::Tab() {
    return Step(KDialogInput::Kind::kKey, 0, "", KDialogInput::kTab);
}
KDialogStep KDialogStep::Pause(KTime ms) {
    // The input keeps its defaults and is never sent, since FeedInnermost looks at pauseMs first.
    // Pause(0) is still a pause: it is due at once but uses up one wait.
    KDialogStep s;
    s.pauseMs = ms;
    return s;
}

KHeadlessDesktop::KHeadlessDesktop() = default;

KHeadlessDesktop::~KHeadlessDesktop() {
    // A desktop that another has since replaced must not uninstall its successor, so only the
    // current one does this.
    if (&KCurrentDesktop() == this) {
        KInstallDesktop(nullptr, nullptr);
    }
}

void KHeadlessDesktop::Install() {
    KHeadlessResetPlatform();
    // The switches follow the reset so that they take hold on the fresh platform this desktop is
    // about to use.
    m_faults.Apply();
    KInstallDesktop(this, this);
    // The old object has to go before the new one is made. A plain assignment would construct the
    // new one first, and the old one's destructor would then put back the earlier dispositions and
    // pipe end, leaving the new one deaf to signals.
    m_endSignals.reset();
    m_endSignals = std::make_unique<KEndSignals>();
}

std::size_t KHeadlessDesktop::LiveMenuCount() const {
    return KHeadlessLiveMenuCount();
}

void KHeadlessDesktop::SetVersion(DWORD version) {
    m_faults.SetVersion(version);
}

void KHeadlessDesktop::SetTimersAvailable(bool available) {
    m_faults.SetTimersAvailable(available);
}

void KHeadlessDesktop::SetFileWatchAvailable(bool available) {
    m_faults.SetFileWatchAvailable(available);
}

void KHeadlessDesktop::SetStoreReadOnly(bool readOnly) {
    m_faults.SetStoreReadOnly(readOnly);
}

void KHeadlessDesktop::FileChanged(const std::string& path) {
    KInputFileUpdated(path);
}

void KHeadlessDesktop::FileChanged(const std::string& path, LONG event) {
    KInputFileChanged(path, event);
}

// Reads pending file changes before dispatching, so that they are already reported when the posted
// messages run. Once a quit was seen the result stays false, although later calls still dispatch.
bool KHeadlessDesktop::PumpUntilIdle() {
    KInputFileChanges();
    if (!KHeadlessDispatchPosted(m_quitCode)) {
        m_quitSeen = true;
        return false;
    }
    return !m_quitSeen;
}

void KHeadlessDesktop::Advance(KTime ms) {
    // The target is fixed before the first pump. A modal wait inside a pump may move m_now as
    // well, and that time counts towards `ms` instead of being added to it.
    const KTime target = m_now + ms;
    PumpUntilIdle();
    while (m_now < target) {
        const KTime next = KHeadlessNextTimerDeadline();
        // Going at least one millisecond forward keeps the loop from standing still on a deadline
        // that is not in the future, and the target caps a far one, kForever included. From 100
        // with ms 50 and a deadline at 130 the clock stops at 130, is pumped, and with the next
        // deadline at 160 stops at 150.
        m_now = std::min(std::max(next, m_now + 1), target);
        PumpUntilIdle();
    }
}

// Only an icon that is there can be clicked.
void KHeadlessDesktop::RightClickIcon(HWND hwnd, UINT id) {
    if (FindIcon(hwnd, id)) {
        KInputIconAction(hwnd, id, KIconAction::kContextMenu);
    }
}

void KHeadlessDesktop::DoubleClickIcon(HWND hwnd, UINT id) {
    // As a docked icon tells it: the first click, then the double click.
    if (FindIcon(hwnd, id)) {
        KInputIconAction(hwnd, id, KIconAction::kClick);
        KInputIconAction(hwnd, id, KIconAction::kActivate);
    }
}

void KHeadlessDesktop::MouseOnIcon(HWND hwnd, UINT id, UINT mouseMessage) {
    if (FindIcon(hwnd, id)) {
        KHeadlessIconMouse(hwnd, id, mouseMessage);
    }
}

void KHeadlessDesktop::RecreateTaskbar() {
    // The list is emptied before the program is told, so icons it adds again in reply go into a
    // clean list. The event recorded here carries no icon.
    m_icons.clear();
    KIconEvent e;
    e.kind = KIconEvent::Kind::kTaskbarRecreated;
    m_iconEvents.push_back(e);
    KInputTaskbarRecreated();
}

// The pointer leads into m_icons and holds only until an icon is next added or removed or the
// taskbar is re-created.
const KIconView* KHeadlessDesktop::FindIcon(HWND hwnd, UINT id) const {
    for (const KIconView& i : m_icons) {
        if (i.hwnd == hwnd && i.id == id) {
            return &i;
        }
    }
    return nullptr;
}

void KHeadlessDesktop::ChoosePopupEntry(std::string text, KTime afterMs) {
    ScriptedAnswer a;
    // Only the text is kept here, because the entry's id is not known until a popup is shown.
    // ShowPopup looks it up then.
    a.entryText = std::move(text);
    a.afterMs = afterMs;
    m_popupScript.push_back(std::move(a));
}

void KHeadlessDesktop::ChoosePopupId(UINT id, KTime afterMs) {
    ScriptedAnswer a;
    a.answer.code = static_cast<int>(id);
    a.afterMs = afterMs;
    m_popupScript.push_back(std::move(a));
}

void KHeadlessDesktop::DismissPopup(KTime afterMs) {
    // Id 0 is the code of a popup closed without a choice, the same that ShowPopup gets for a text
    // it can't find.
    ChoosePopupId(0, afterMs);
}

void KHeadlessDesktop::AnswerMessageBox(int button, KTime afterMs) {
    ScriptedAnswer a;
    a.answer.code = button;
    a.afterMs = afterMs;
    m_boxScript.push_back(std::move(a));
}

void KHeadlessDesktop::ScriptDialog(std::vector<KDialogStep> steps) {
    m_dialogScript.push_back(std::move(steps));
}

void KHeadlessDesktop::AnswerCommonDialog(KModalAnswer answer, KTime afterMs) {
    // Nonzero print flags go to the platform when the answer is scripted, not when the dialog
    // opens. This comes before the move below, which empties `answer`.
    if (answer.print.flags != 0) {
        KHeadlessTakeChosenPrintFlags(answer.print);
    }
    ScriptedAnswer a;
    a.answer = std::move(answer);
    a.afterMs = afterMs;
    // File, font, color and print dialogs share this one queue, and the kind is not checked when
    // an answer is taken. Script the answers in the order in which the dialogs will appear.
    m_commonScript.push_back(std::move(a));
}

void KHeadlessDesktop::ChooseFile(std::string path) {
    KModalAnswer a;
    a.code = static_cast<int>(KAnswerButton::kOk);
    a.path = std::move(path);
    AnswerCommonDialog(std::move(a));
}

void KHeadlessDesktop::ChooseFont(KFontChoice font) {
    KModalAnswer a;
    a.code = static_cast<int>(KAnswerButton::kOk);
    a.font = std::move(font);
    AnswerCommonDialog(std::move(a));
}

void KHeadlessDesktop::ChooseColor(COLORREF color) {
    KModalAnswer a;
    a.code = static_cast<int>(KAnswerButton::kOk);
    a.color = color;
    AnswerCommonDialog(std::move(a));
}

void KHeadlessDesktop::ConfirmPrint() {
    KModalAnswer a;
    a.code = static_cast<int>(KAnswerButton::kOk);
    AnswerCommonDialog(std::move(a));
}

void KHeadlessDesktop::CancelCommonDialog() {
    KModalAnswer a;
    a.code = static_cast<int>(KAnswerButton::kCancel);
    AnswerCommonDialog(std::move(a));
}

bool KHeadlessDesktop::IconAdded(const KIconView& icon) {
    // A refused icon leaves no trace: neither the list nor the events show it.
    if (!m_notifyArea) {
        return false;
    }
    m_icons.push_back(icon);
    m_iconEvents.push_back(KIconEvent{KIconEvent::Kind::kAdded, icon});
    return true;
}

void KHeadlessDesktop::IconModified(const KIconView& icon) {
    for (KIconView& i : m_icons) {
        if (i.hwnd == icon.hwnd && i.id == icon.id) {
            i = icon;
        }
    }
    // The event is recorded even when no icon in the list matched, so the record shows what the
    // platform reported and not just what took effect.
    m_iconEvents.push_back(KIconEvent{KIconEvent::Kind::kModified, icon});
}

void KHeadlessDesktop::IconRemoved(HWND hwnd, UINT id) {
    // Stands in for an icon that is not in the list, so the event still names its window and id.
    // For a listed icon the last known view replaces it.
    KIconView gone{hwnd, id, HICON(), ""};
    auto at = std::find_if(m_icons.begin(), m_icons.end(),
                           [&](const KIconView& i) { return i.hwnd == hwnd && i.id == id; });
    if (at != m_icons.end()) {
        gone = *at;
        m_icons.erase(at);
    }
    m_iconEvents.push_back(KIconEvent{KIconEvent::Kind::kRemoved, gone});
}

void KHeadlessDesktop::IconBalloon(const KBalloonView& balloon) {
    m_balloons.push_back(balloon);
}

// Common path of popups, message boxes and common dialogs. It takes the next scripted answer or
// the fallback and puts the thing on the m_open stack without waiting; a later Wait delivers the
// answer through FeedInnermost. The caller passes byDefault as false, since it is only ever set
// here.
void KHeadlessDesktop::OpenTokenModal(KDesktopToken token, std::deque<ScriptedAnswer>& script,
                                      const KModalAnswer& fallback, bool& byDefault,
                                      KModalAnswer& recorded) {
    OpenModal open;
    open.token = token;
    if (script.empty()) {
        // answerAt stays 0, so the fallback is due at the very next wait.
        open.answer = fallback;
        byDefault = true;
    } else {
        open.answer = script.front().answer;
        // The delay counts from the moment the thing opens, not from when it was scripted: opened
        // at 1000 with afterMs 250, it is answered at 1250.
        open.answerAt = m_now + script.front().afterMs;
        script.pop_front();
    }
    // The record is made at opening, so it shows the planned answer even if CloseModal takes the
    // thing away before it is given. It has to be copied before `open` is moved.
    recorded = open.answer;
    m_open.push_back(std::move(open));
}

void KHeadlessDesktop::ShowPopup(KDesktopToken token, const KPopupRequest& request) {
    KShownPopup shown;
    shown.request = request;
    // Turns a scripted text into an id now that the entries are known: "Exit" finds an enabled
    // "E&xit" with id 7 and gives code 7. With no match the code is 0 and the popup counts as
    // dismissed, though not by default, as an answer was scripted.
    if (!m_popupScript.empty() && m_popupScript.front().entryText) {
        m_popupScript.front().answer.code =
            static_cast<int>(FindEntry(request.entries, *m_popupScript.front().entryText));
    }
    KModalAnswer recorded;
    OpenTokenModal(token, m_popupScript, KModalAnswer{}, shown.byDefault, recorded);
    shown.chosen = static_cast<UINT>(recorded.code);
    m_popups.push_back(std::move(shown));
}

void KHeadlessDesktop::ShowMessageBox(KDesktopToken token, const KMessageBoxRequest& request) {
    KShownMessageBox shown;
    shown.request = request;
    KModalAnswer recorded;
    OpenTokenModal(token, m_boxScript, KModalAnswer{}, shown.byDefault, recorded);
    shown.answer = recorded.code;
    m_messageBoxes.push_back(std::move(shown));
}

void KHeadlessDesktop::ShowCommonDialog(KDesktopToken token, const KCommonDialogRequest& request) {
    KShownCommonDialog shown;
    shown.request = request;
    KModalAnswer cancel;
    // An unscripted common dialog is cancelled explicitly, so the program sees a refusal and not
    // an empty choice.
    cancel.code = static_cast<int>(KAnswerButton::kCancel);
    OpenTokenModal(token, m_commonScript, cancel, shown.byDefault, shown.answer);
    m_commonDialogs.push_back(std::move(shown));
}

void KHeadlessDesktop::CloseModal(KDesktopToken token) {
    m_open.erase(
        std::remove_if(m_open.begin(), m_open.end(),
                       [&](const OpenModal& m) { return !m.isDialog && m.token == token; }),
        m_open.end());
}

KStartResult KHeadlessDesktop::StartProcess(const KProcessRequest& request) {
    m_started.push_back({request, m_startOutcome});
    KStartResult result;
    result.outcome = m_startOutcome;
    if (m_startOutcome == KStartOutcome::kStarted) {
        // Ids no real process has: nothing runs.
        result.processId = 1000000 + ++m_lastProcessId;
    }
    return result;
}

void KHeadlessDesktop::OpenDocument(KDesktopToken token, const KOpenRequest& request) {
    m_opened.push_back({request, m_openOutcome});
    KModalAnswer answer;
    answer.code = static_cast<int>(m_openOutcome);
    // Nothing goes on the m_open stack: the outcome is queued as the answer within this call,
    // without a wait for the person.
    KInputAnswer(token, answer);
}

void KHeadlessDesktop::DialogShown(const KDialogView& dialog) {
    KShownDialog shown;
    shown.view = dialog;
    // A modeless dialog is recorded but stays off the stack. It takes no script, which is left for
    // the next modal dialog, and gets no scripted steps.
    if (dialog.modal) {
        OpenModal open;
        open.isDialog = true;
        open.dialog = dialog.hwnd;
        if (m_dialogScript.empty()) {
            // With no steps the dialog is sent Escape by LeaveInnermostDialog once no WhileModal
            // action is left to run.
            shown.byDefault = true;
        } else {
            open.steps.assign(m_dialogScript.front().begin(), m_dialogScript.front().end());
            m_dialogScript.pop_front();
        }
        m_open.push_back(std::move(open));
    }
    m_dialogs.push_back(std::move(shown));
}

void KHeadlessDesktop::DialogHidden(HWND dialog) {
    // Steps not yet played go with the dialog. Its record stays and is only marked closed, so a
    // test can still read what was shown.
    m_open.erase(
        std::remove_if(m_open.begin(), m_open.end(),
                       [&](const OpenModal& m) { return m.isDialog && m.dialog == dialog; }),
        m_open.end());
    for (KShownDialog& d : m_dialogs) {
        if (d.view.hwnd == dialog) {
            d.open = false;
        }
    }
}

void KHeadlessDesktop::WindowTextChanged(HWND hwnd, const std::string& text) {
    for (KShownDialog& d : m_dialogs) {
        // A closed record keeps the texts it had at the end, even if its handle later turns up on
        // another window.
        if (!d.open) {
            continue;
        }
        if (d.view.hwnd == hwnd) {
            d.view.caption = text;
        }
        for (KControlView& c : d.view.controls) {
            if (c.hwnd == hwnd) {
                c.text = text;
            }
        }
    }
}

void KHeadlessDesktop::WindowEnabledChanged(HWND hwnd, bool enabled) {
    m_windowEvents.push_back(KWindowEvent{KWindowEvent::Kind::kEnabled, hwnd, enabled});
}

void KHeadlessDesktop::WindowVisibleChanged(HWND hwnd, bool visible) {
    m_windowEvents.push_back(KWindowEvent{KWindowEvent::Kind::kVisible, hwnd, visible});
}

void KHeadlessDesktop::FocusChanged(HWND focus) {
    m_focus = focus;
    m_windowEvents.push_back(KWindowEvent{KWindowEvent::Kind::kFocus, focus, true});
}

void KHeadlessDesktop::WindowDestroyed(HWND hwnd) {
    // Covers a dialog destroyed without being hidden first. For any other window, or one already
    // hidden, nothing matches.
    DialogHidden(hwnd);
}

// The person acts on the innermost open modal thing only, one step per wait:
// what lies beneath is out of reach until it closes.
bool KHeadlessDesktop::FeedInnermost() {
    if (m_open.empty()) {
        return false;
    }
    OpenModal& top = m_open.back();
    if (!top.isDialog) {
        // Not due yet. Wait then runs the clock towards answerAt, unless a WhileModal action comes
        // first.
        if (top.answerAt > m_now) {
            return false;
        }
        // Both are copied because pop_back destroys what `top` refers to. The thing leaves the
        // stack before its answer is queued, so it can't be answered twice.
        const KDesktopToken token = top.token;
        const KModalAnswer answer = top.answer;
        m_open.pop_back();
        KInputAnswer(token, answer);
        return true;
    }
    if (!top.steps.empty() && top.steps.front().pauseMs) {
        // A pause starts when a wait first reaches it, not when it was scripted: Pause(500) first
        // seen at 2000 ends at 2500. The flag keeps later waits from starting it over.
        if (!top.pausing) {
            top.pausing = true;
            top.answerAt = m_now + *top.steps.front().pauseMs;
        }
        if (top.answerAt > m_now) {
            return false;
        }
        // Cleared so that a following pause gets its own start, and because Wait trusts a dialog's
        // answerAt only while this is set.
        top.pausing = false;
        top.steps.pop_front();
        return true;
    }
    if (!top.steps.empty()) {
        const KDialogInput input = top.steps.front().input;
        top.steps.pop_front();
        KInputDialog(top.dialog, input);
        return true;
    }
    return false;
}

bool KHeadlessDesktop::LeaveInnermostDialog() {
    if (m_open.empty() || !m_open.back().isDialog) {
        return false;
    }
    OpenModal& top = m_open.back();
    // Escape is sent once per dialog. If the program keeps the dialog open all the same, Wait
    // reports kNothingToCome instead of sending it forever.
    if (!top.steps.empty() || top.escapeSent) {
        return false;
    }
    // The script ran out with the dialog still open: the person leaves it.
    top.escapeSent = true;
    KInputDialog(top.dialog, KDialogStep::Escape().input);
    return true;
}

bool KHeadlessDesktop::RunWhileModal() {
    if (m_open.empty() || m_whileModal.empty()) {
        return false;
    }
    // Taken off the queue before it runs, so an action may itself call WhileModal without
    // disturbing the one in progress.
    std::function<void()> action = std::move(m_whileModal.front());
    m_whileModal.pop_front();
    action();
    return true;
}

KWaitResult KHeadlessDesktop::Wait(KTime until) {
    // Before the person's next step: the session ends under whatever is open.
    if (m_endSignals && m_endSignals->Take()) {
        KInputSessionEnd();
        return KWaitResult::kWoken;
    }
    // What the system saw of watched files since: told once its burst is over.
    KInputFileChanges();
    // The order matters: a due step of the script comes first, then an action beside the dialog,
    // and Escape only when neither had anything. At most one of them acts, so the program can
    // handle its effect before the next wait.
    if (FeedInnermost() || RunWhileModal() || LeaveInnermostDialog()) {
        return KWaitResult::kWoken;
    }
    // A scripted answer that is due later: let the clock run to it, or to the
    // deadline if that comes first, so timers fire while the thing is open.
    if (!m_open.empty() && (!m_open.back().isDialog || m_open.back().pausing)) {
        const KTime at = m_open.back().answerAt;
        // Example: at 1000 with an answer due at 1250, a wait until 1200 stops at 1200 and times
        // out, and the next one, until 1300, stops at 1250 and gives the answer.
        if (at <= until) {
            // The maximum here and below keeps the clock from going back when the time given has
            // already passed.
            m_now = std::max(m_now, at);
            FeedInnermost();
            return KWaitResult::kWoken;
        }
        m_now = std::max(m_now, until);
        return KWaitResult::kTimedOut;
    }
    // Idle actions belong to the program's outer loop, so an open modal thing holds them back.
    if (m_open.empty() && !m_idle.empty()) {
        std::function<void()> action = std::move(m_idle.front());
        m_idle.pop_front();
        action();
        return KWaitResult::kWoken;
    }
    // The clock is not moved to `until`, so a timer still pending does not keep the session alive
    // once the script is used up.
    ++m_ranOut;
    return KWaitResult::kNothingToCome;
}
