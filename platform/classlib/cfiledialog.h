// The file open / save dialog. The filter is written as the library writes
// it, "description|pattern|...", each '|' standing for a separator; the
// chosen path comes back in the file buffer (m_ofn.lpstrFile).
#pragma once

#include "platform/classlib/ccommondialog.h"

#include <string>

class CFileDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFileDialog)

public:
    // An initial file name longer than the buffer is cut to fit.
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = NULL,
                         LPCTSTR lpszFileName = NULL,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         LPCTSTR lpszFilter = NULL, CWnd* pParentWnd = NULL);

    OPENFILENAMEA m_ofn;

    int DoModal() override;
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;

    static constexpr int kMaxPath = 260;

protected:
    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    std::string m_strFilter; // NUL-separated, ending in two NULs
    char m_szFileName[kMaxPath] = {};
    char m_szFileTitle[64] = {};
};
