// The Options dialog: the reload period in minutes and the path of the menu
// definition file. On OK it writes each value that changed to the registry
// itself and raises a flag per changed value for its caller.
#pragma once

#include "platform/classlib.h"
#include "settings/registry_store.h"

class COptionsDlg : public CDialog {
public:
    explicit COptionsDlg(CWnd* pParent = NULL);
    ~COptionsDlg() override;

    void SetPath(CString strPath);
    CString GetPath();

    CEdit m_editPath;
    CButton m_btnSelectFile;
    CEdit m_editMinutes;
    CButton m_grpNotification;
    CString m_strMinutesLabel;
    CString m_strFileLabel;
    CString m_strCheckEveryLabel;
    CString m_strMinutesText;
    CString m_strPathText;
    CRegistryStore m_Registry;
    BOOL m_bMinutesChanged;
    BOOL m_bPathChanged;
    // Set by the caller before DoModal; replaced by OnOK.
    int m_nMinutes;
    CString m_strPath;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // Compares the boxes with the values given and writes what changed.
    void SaveChanges();

    afx_msg void OnKillFocusMinutes();
    afx_msg void OnSelectFile();

    DECLARE_MESSAGE_MAP()
};
