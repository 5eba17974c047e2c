// The colour dialog: m_cc.rgbResult holds the initial and the chosen colour.
// The sixteen custom colours are shared by every colour dialog of the process.
#pragma once

#include "platform/classlib/ccommondialog.h"

class CColorDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CColorDialog)

public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = NULL);

    CHOOSECOLORA m_cc;

    int DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }

    static COLORREF* GetSavedCustomColors();
};
