// A dialog built from a template of the module that holds it. DoModal runs
// it in the dialog manager's nested loop; OK exchanges the data and ends it
// with IDOK, Cancel (the button, Escape, closing) ends it with IDCANCEL.
#pragma once

#include "platform/classlib/cwnd.h"
#include "platform/winapi/dialog.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)

public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = NULL);

    // IDOK, IDCANCEL (or what EndDialog was given); -1 when the dialog could
    // not be created.
    virtual int DoModal();
    void EndDialog(int nResult);

    // Exchanges the data into the controls; TRUE lets the dialog manager give
    // the focus to the first control.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Leaves the message to the dialog manager.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    LPCTSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
};
