// The print dialog (or print set-up). Nothing is printed: the choice stays
// in m_pd, and a device context it returned is deleted with the object.
#pragma once

#include "platform/classlib/ccommondialog.h"

class CPrintDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CPrintDialog)

public:
    explicit CPrintDialog(BOOL bPrintSetupOnly,
                          DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS |
                                          PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                          CWnd* pParentWnd = NULL);
    ~CPrintDialog() override;

    PRINTDLGA m_pd;

    int DoModal() override;
    int GetCopies() const { return m_pd.nCopies; }
    BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) ? TRUE : FALSE; }
    BOOL PrintAll() const { return (m_pd.Flags & (PD_SELECTION | PD_PAGENUMS)) ? FALSE : TRUE; }
};
