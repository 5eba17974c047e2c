/*
 * Prepares the open or save structure on construction, runs the matching dialog, and cuts name and
 * extension out of the returned path. m_ofn points into buffers and strings of the same object, so
 * these must stay in place and unchanged while the structure is in use.
 */
#include "platform/classlib/cfiledialog.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,
                         DWORD dwFlags, LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog) {
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof(m_szFileName);
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof(m_szFileTitle);
    m_ofn.Flags = dwFlags;
    if (lpszDefExt) {
        // Copied so that the pointer in m_ofn does not depend on the caller's string.
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFileName) {
        // The buffer starts zeroed and its last byte is never written, so a name cut at 259
        // characters still ends with a NUL.
        std::strncpy(m_szFileName, lpszFileName, sizeof(m_szFileName) - 1);
    }
    if (lpszFilter && *lpszFilter) {
        m_strFilter = lpszFilter;
        for (char& c : m_strFilter) {
            if (c == '|') {
                c = '\0';
            }
        }
        // The list ends with an empty string, whether or not the filter
        // ended with a bar.
        if (m_strFilter.back() != '\0') {
            m_strFilter.push_back('\0');
        }
        m_strFilter.push_back('\0');
        m_ofn.lpstrFilter = m_strFilter.c_str();
    }
}

int CFileDialog::DoModal() {
    m_ofn.hwndOwner = GetOwnerHwnd();
    const BOOL bOK = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    return bOK ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const {
    const CString path = GetPathName();
    // The later of the two kinds of slash wins. With neither, the result is -1 and Mid(0) returns
    // the whole path.
    const int nSlash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    return path.Mid(nSlash + 1);
}

CString CFileDialog::GetFileExt() const {
    // Searches the name, not the path, so a dot in a folder name is not taken for an extension.
    // "a.txt" has its dot at 1 and gives "txt".
    const CString name = GetFileName();
    const int nDot = name.ReverseFind('.');
    return nDot < 0 ? CString() : name.Mid(nDot + 1);
}
