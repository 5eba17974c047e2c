// The process-wide desktop, and the null desktop that stands in while none
// is installed.
#include "platform/desktop/desktop.h"
#include "platform/winapi/no_destructor.h"

#include <cstdio>

namespace {

// Shows nothing and answers nothing, so a modal thing shown on it ends only
// when its loop hears that nothing can come. Said once on standard error:
// a program that shows nothing must not look as if it ran.
class KNullDesktop final : public KDesktop, public KEventLoop {
public:
    KTime Now() override { return 0; }
    KWaitResult Wait(KTime) override {
        Warn();
        return KWaitResult::kNothingToCome;
    }
    void Wake() override {}
    POINT CursorPos() override { return POINT{0, 0}; }
    int LogPixelsX() override { return 96; }
    int LogPixelsY() override { return 96; }
    bool IconAdded(const KIconView&) override {
        Warn();
        return false;
    }
    void IconModified(const KIconView&) override {}
    void IconRemoved(HWND, UINT) override {}
    void IconBalloon(const KBalloonView&) override {}
    void ShowPopup(KDesktopToken, const KPopupRequest&) override { Warn(); }
    void ShowMessageBox(KDesktopToken, const KMessageBoxRequest&) override { Warn(); }
    void ShowCommonDialog(KDesktopToken, const KCommonDialogRequest&) override { Warn(); }
    void CloseModal(KDesktopToken) override {}
    void DialogShown(const KDialogView&) override { Warn(); }
    void DialogHidden(HWND) override {}
    void WindowTextChanged(HWND, const std::string&) override {}
    void WindowEnabledChanged(HWND, bool) override {}
    void WindowVisibleChanged(HWND, bool) override {}
    void FocusChanged(HWND) override {}
    void WindowDestroyed(HWND) override {}

private:
    void Warn() {
        if (!m_warned) {
            m_warned = true;
            std::fputs("kestro: no desktop is installed: nothing can be shown\n", stderr);
        }
    }
    bool m_warned = false;
};

KNullDesktop& Null() {
    static KNoDestructor<KNullDesktop> desktop;
    return *desktop;
}

KDesktop* g_desktop = nullptr;
KEventLoop* g_loop = nullptr;

} // namespace

KDesktop& KCurrentDesktop() {
    return g_desktop ? *g_desktop : Null();
}

KEventLoop& KCurrentLoop() {
    return g_loop ? *g_loop : Null();
}

void KInstallDesktop(KDesktop* desktop, KEventLoop* loop) {
    g_desktop = desktop;
    g_loop = loop;
}
