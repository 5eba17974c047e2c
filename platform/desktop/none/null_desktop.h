// The null desktop: shows nothing and answers nothing. It stands in while no
// desktop is installed, so a modal thing shown on it ends only when its loop
// hears that nothing can come. It says so on standard error, once: a
// program that shows nothing must not look as if it ran.
#pragma once

#include "platform/desktop/desktop.h"

class KNullDesktop final : public KDesktop, public KEventLoop {
public:
    KTime Now() override { return 0; }
    KWaitResult Wait(KTime) override;
    void Wake() override {}
    POINT CursorPos() override { return POINT{0, 0}; }
    int LogPixelsX() override { return 96; }
    int LogPixelsY() override { return 96; }
    bool IconAdded(const KIconView&) override;
    void IconModified(const KIconView&) override {}
    void IconRemoved(HWND, UINT) override {}
    void IconBalloon(const KBalloonView&) override {}
    void ShowPopup(KDesktopToken, const KPopupRequest&) override { Warn(); }
    void ShowMessageBox(KDesktopToken, const KMessageBoxRequest&) override { Warn(); }
    void ShowCommonDialog(KDesktopToken, const KCommonDialogRequest&) override { Warn(); }
    void CloseModal(KDesktopToken) override {}
    KStartResult StartProcess(const KProcessRequest&) override;
    void OpenDocument(KDesktopToken, const KOpenRequest&) override { Warn(); }
    void DialogShown(const KDialogView&) override { Warn(); }
    void DialogHidden(HWND) override {}
    void WindowTextChanged(HWND, const std::string&) override {}
    void WindowEnabledChanged(HWND, bool) override {}
    void WindowVisibleChanged(HWND, bool) override {}
    void FocusChanged(HWND) override {}
    void WindowDestroyed(HWND) override {}

private:
    void Warn();
    bool m_warned = false;
};
