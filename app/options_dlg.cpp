#include "app/options_dlg.h"

#include "res/resource.h"

#include <cctype>
#include <climits>

namespace {

// The minutes as atoi reads them (blanks, a sign, the leading digits; 0 when
// there are none), but a number too long for an int stops at its limit
// instead of being undefined.
int MinutesOf(LPCTSTR pszText) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pszText);
    while (std::isspace(*p)) {
        ++p;
    }
    const bool bNegative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    long long nValue = 0;
    for (; std::isdigit(*p); ++p) {
        nValue = nValue * 10 + (*p - '0');
        if (nValue > static_cast<long long>(INT_MAX) + 1) {
            nValue = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (bNegative) {
        return static_cast<int>(-nValue);
    }
    return nValue > INT_MAX ? INT_MAX : static_cast<int>(nValue);
}

CString LoadText(UINT nID) {
    CString str;
    str.LoadString(nID);
    return str;
}

// Tells the person that a change was not stored, with the system's account
// of why; what was not stored is not taken into use either, so the program
// never runs on a setting that the next start would not have.
void ReportNotSaved(LONG lResult) {
    CString strText = LoadText(IDS_SETTINGS_NOT_SAVED);
    LPSTR pszReason = NULL;
    if (::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                             FORMAT_MESSAGE_IGNORE_INSERTS,
                         NULL, static_cast<DWORD>(lResult), 0, reinterpret_cast<LPSTR>(&pszReason),
                         0, NULL) != 0) {
        CString strReason = pszReason;
        strReason.TrimRight();
        strText += "\n\n";
        strText += strReason;
    } else {
        CString strCode;
        strCode.Format("\n\nError %ld.", lResult);
        strText += strCode;
    }
    if (pszReason) {
        ::LocalFree(pszReason);
    }
    AfxMessageBox(strText, MB_OK | MB_ICONEXCLAMATION, 0);
}

} // namespace

BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
ON_EN_KILLFOCUS(IDC_MINUTES, &COptionsDlg::OnKillFocusMinutes)
ON_BN_CLICKED(IDC_SELECT_FILE, &COptionsDlg::OnSelectFile)
END_MESSAGE_MAP()

// A caller that gives no period sees the program's default one, and OK
// without an edit leaves it as it is.
COptionsDlg::COptionsDlg(CWnd* pParent)
    : CDialog(IDD_OPTIONS, pParent), m_bMinutesChanged(FALSE), m_bPathChanged(FALSE),
      m_nMinutes(MinutesOf(LoadText(IDS_DEFAULT_MINUTES))) {}

COptionsDlg::~COptionsDlg() = default;

void COptionsDlg::SetPath(CString strPath) {
    m_strPath = strPath;
}

CString COptionsDlg::GetPath() {
    return m_strPath;
}

void COptionsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FILE_PATH, m_editPath);
    DDX_Control(pDX, IDC_SELECT_FILE, m_btnSelectFile);
    DDX_Control(pDX, IDC_MINUTES, m_editMinutes);
    DDX_Control(pDX, IDC_NOTIFICATION_GROUP, m_grpNotification);
    DDX_Text(pDX, IDC_MINUTES_LABEL, m_strMinutesLabel);
    DDX_Text(pDX, IDC_FILE_LABEL, m_strFileLabel);
    DDX_Text(pDX, IDC_CHECK_EVERY_LABEL, m_strCheckEveryLabel);
    DDX_Text(pDX, IDC_MINUTES, m_strMinutesText);
    DDX_Text(pDX, IDC_FILE_PATH, m_strPathText);
}

BOOL COptionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_grpNotification.SetWindowText(LoadText(IDS_NOTIFICATION));
    m_strMinutesLabel = LoadText(IDS_MINUTES);
    m_strFileLabel = LoadText(IDS_FILE_TO_CHECK);
    m_strCheckEveryLabel = LoadText(IDS_CHECK_EVERY);
    m_btnSelectFile.SetWindowText(LoadText(IDS_SELECT_FILE));
    m_strPathText = m_strPath;
    // The minutes box receives m_strMinutesText, still empty; the period
    // itself is written into it just after.
    UpdateData(FALSE);
    CString strMinutes;
    strMinutes.Format("%d", m_nMinutes);
    m_editMinutes.SetWindowText(strMinutes);
    return TRUE;
}

void COptionsDlg::OnKillFocusMinutes() {
    // The box also loses the focus when the dialog closes (Cancel, Escape,
    // the close box) and when a click on Cancel takes the focus on its way.
    // A person who throws the value away is not told it is wrong: only a
    // focus that moves on to another control of the open dialog is checked.
    const HWND hFocus = ::GetFocus();
    if (!IsWindowVisible() || !hFocus || !::IsChild(m_hWnd, hFocus) ||
        ::GetDlgCtrlID(hFocus) == IDCANCEL) {
        return;
    }
    UpdateData(TRUE);
    if (MinutesOf(m_strMinutesText) != 0) {
        return;
    }
    AfxMessageBox(LoadText(IDS_INVALID_DURATION), MB_OK, 0);
    m_editMinutes.SetWindowText("");
    m_editMinutes.SetFocus();
}

void COptionsDlg::OnSelectFile() {
    CFileDialog dlg(TRUE, "dat", "*.dat", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "Data files (*.dat)|*.dat||", NULL);
    if (dlg.DoModal() == IDOK) {
        m_strPathText = dlg.m_ofn.lpstrFile;
        m_editPath.SetWindowText(m_strPathText);
    }
}

void COptionsDlg::OnOK() {
    SaveChanges();
    CDialog::OnOK();
}

void COptionsDlg::SaveChanges() {
    UpdateData(TRUE);
    // The period before the path, as the registry sees them. A store that
    // refused the one refuses the other too: it is told once, and the path
    // is not tried.
    const int nMinutes = MinutesOf(m_strMinutesText);
    if (nMinutes != m_nMinutes) {
        const LONG lResult =
            m_Registry.WriteDword(LoadText(IDS_REG_CHKTIME), static_cast<DWORD>(nMinutes));
        if (lResult != ERROR_SUCCESS) {
            ReportNotSaved(lResult);
            return;
        }
        m_bMinutesChanged = TRUE;
        m_nMinutes = nMinutes;
    }
    const auto* pszNew =
        reinterpret_cast<const unsigned char*>(static_cast<LPCTSTR>(m_strPathText));
    const auto* pszOld = reinterpret_cast<const unsigned char*>(static_cast<LPCTSTR>(m_strPath));
    if (_mbscmp(pszNew, pszOld) != 0) {
        const LONG lResult = m_Registry.WriteString(LoadText(IDS_REG_CHKPATH), m_strPathText);
        if (lResult != ERROR_SUCCESS) {
            ReportNotSaved(lResult);
            return;
        }
        m_bPathChanged = TRUE;
        m_strPath = m_strPathText;
    }
}
