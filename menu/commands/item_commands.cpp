// The item commands: what choosing a dynamic item of the tray popup runs,
// chosen by the item's function word. Every action is modal and leaves
// nothing behind: dialog results are dropped and nothing is written.
#include "app/kestro_app.h"
#include "app/main_frame.h"
#include "menu/menu_file_trust.h"
#include "menu/popup/dynamic_ids.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// Room for 255 characters and the terminator.
constexpr std::size_t kMessageSize = 256;

// Bytes 10xxxxxx continue a UTF-8 sequence; the lead byte says how long the
// whole sequence is.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

std::size_t SequenceLength(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    return 1;
}

// A text cut at the end of the buffer may end in the first bytes of a
// character: those go, so that the box never shows half a character.
void DropCutCharacter(char* pszText, std::size_t nLength) {
    std::size_t nStart = nLength;
    while (nStart > 0 && nLength - nStart < 3 &&
           IsContinuation(static_cast<unsigned char>(pszText[nStart - 1]))) {
        --nStart;
    }
    if (nStart == 0) {
        return;
    }
    const std::size_t nLead = nStart - 1;
    if (SequenceLength(static_cast<unsigned char>(pszText[nLead])) > nLength - nLead) {
        pszText[nLead] = '\0';
    }
}

// The item texts always come in as arguments, never as the format, so a '%'
// in a name or in the data shows as it stands. A longer text is cut at 255
// bytes, on a character boundary.
void ComposeMessage(char (&szMessage)[kMessageSize], const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const int nWanted = std::vsnprintf(szMessage, kMessageSize, pszFormat, args);
    va_end(args);
    if (nWanted < 0) {
        szMessage[0] = '\0';
    } else if (static_cast<std::size_t>(nWanted) >= kMessageSize) {
        DropCutCharacter(szMessage, kMessageSize - 1);
    }
}

// The data an item gets when its file gives it none, and data of blanks
// alone, which names nothing either.
bool HasNoData(const std::string& strData) {
    return strData == "NONE" || strData.find_first_not_of(" \t\v\f\r\n") == std::string::npos;
}

// The system's text for the last error, without its line end.
std::string LastErrorText() {
    LPSTR lpMsgBuf = NULL;
    ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     NULL, ::GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                     reinterpret_cast<LPSTR>(&lpMsgBuf), 0, NULL);
    std::string strText = lpMsgBuf ? lpMsgBuf : "";
    ::LocalFree(lpMsgBuf);
    while (!strText.empty() && (strText.back() == '\n' || strText.back() == '\r')) {
        strText.pop_back();
    }
    return strText;
}

// A started program and an opened document begin in the home folder, not
// in whatever folder the program was started from.
std::string HomeFolder() {
    char szHome[MAX_PATH];
    if (FAILED(::SHGetFolderPathA(NULL, CSIDL_PROFILE, HANDLE(), SHGFP_TYPE_CURRENT, szHome))) {
        return std::string();
    }
    return szHome;
}

const char kCannotRun[] = "CANNOT RUN";
const char kCannotOpen[] = "CANNOT OPEN";

} // namespace

void CMainFrame::OnDynamicItem(UINT nID) {
    const int nIndex = static_cast<int>(nID - ID_DYNAMIC_FIRST);
    // Looked up now, in the tree of this moment: it may have been reloaded
    // since the popup was shown.
    const std::string strFunction = m_DynamicMenu.GetItemFunction(nIndex);

    // The first character picks the one word it could be; the whole word
    // must then match it exactly, case and all.
    const char cFirst = strFunction.empty() ? '\0' : strFunction[0];
    switch (cFirst) {
    case 'A':
        if (strFunction == "AUTHORS") {
            return ShowAbout();
        }
        break;
    case 'F':
        if (strFunction == "FILE_OPEN") {
            return ShowFileOpenDialog();
        }
        break;
    case 'M':
        if (strFunction == "MESSAGE_BOX") {
            return ShowItemMessage(nIndex);
        }
        break;
    case 'N':
        if (strFunction == "NONE") {
            return ShowNoFunctionMessage();
        }
        break;
    case 'O':
        if (strFunction == "ON_PRINT") {
            return ShowPrintDialog();
        }
        if (strFunction == "OPEN") {
            return OpenItemDocument(nIndex);
        }
        break;
    case 'P':
        if (strFunction == "PICK_COLOR") {
            return ShowColorDialog();
        }
        break;
    case 'R':
        if (strFunction == "RUN") {
            return RunItemProgram(nIndex);
        }
        break;
    case 'S':
        if (strFunction == "SHOW_FONT") {
            return ShowFontDialog();
        }
        break;
    default:
        break;
    }
    // Any other word, the empty word, and an index that names no node.
    ReportUnknownFunction(nIndex);
}

void CMainFrame::ShowAbout() {
    static_cast<CKestroApp*>(AfxGetApp())->OnAppAbout();
}

void CMainFrame::ShowFileOpenDialog() {
    // The chosen path is not used: no file is opened.
    CFileDialog dlg(TRUE, "dat", "*.*", OFN_FILEMUSTEXIST, "All Files (*.*)|*.*|", NULL);
    dlg.DoModal();
}

void CMainFrame::ShowItemMessage(int nIndex) {
    // Both texts are fetched before anything is shown: the tree may be
    // reloaded while the box is open.
    const std::string strName = m_DynamicMenu.GetItemName(nIndex);
    const std::string strData = m_DynamicMenu.GetItemData(nIndex);
    char szMessage[kMessageSize];
    ComposeMessage(szMessage, "Item selected\nItem Name: %s\nAssociated data: %s", strName.c_str(),
                   strData.c_str());
    AfxMessageBox(szMessage, MB_OK | MB_ICONINFORMATION, 0);
}

void CMainFrame::ShowNoFunctionMessage() {
    AfxMessageBox("This Item has no function associated with", MB_OK | MB_ICONEXCLAMATION, 0);
}

void CMainFrame::ShowPrintDialog() {
    // Nothing is printed; the choice is dropped with the dialog.
    CPrintDialog dlg(FALSE, PD_SELECTION | PD_USEDEVMODECOPIESANDCOLLATE, NULL);
    dlg.DoModal();
}

void CMainFrame::ShowColorDialog() {
    // Opens with the custom colours shown and black chosen.
    CColorDialog dlg(0, 0, NULL);
    dlg.m_cc.Flags |= CC_RGBINIT | CC_FULLOPEN;
    dlg.DoModal();
}

void CMainFrame::ShowFontDialog() {
    // 12 points on this screen, in Times New Roman.
    CClientDC dc(this);
    LOGFONT lf = {};
    lf.lfHeight = -::MulDiv(12, ::GetDeviceCaps(dc.m_hDC, LOGPIXELSY), 72);
    lstrcpynA(lf.lfFaceName, "Times New Roman", LF_FACESIZE);
    CFontDialog dlg(&lf, CF_EFFECTS | CF_SCREENFONTS, NULL, NULL);
    dlg.DoModal();
}

void CMainFrame::RunItemProgram(int nIndex) {
    // Fetched before anything is shown or started: the tree may be reloaded
    // meanwhile.
    const std::string strName = m_DynamicMenu.GetItemName(nIndex);
    const std::string strCommand = m_DynamicMenu.GetItemData(nIndex);
    if (!MayStartFromMenuFile(strName, kCannotRun)) {
        return;
    }
    if (HasNoData(strCommand)) {
        return ReportCannotStart(kCannotRun, strName, "Command line", strCommand,
                                 "There is no command line: write the program and its arguments "
                                 "on the item's COMMENT line.");
    }
    const std::string strHome = HomeFolder();
    std::string strLine = strCommand; // the call may write into its command line
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessA(NULL, strLine.data(), NULL, NULL, FALSE, DETACHED_PROCESS, NULL,
                          strHome.empty() ? NULL : strHome.c_str(), &si, &pi)) {
        return ReportCannotStart(kCannotRun, strName, "Command line", strCommand, LastErrorText());
    }
    // Nothing is kept of it: it runs on its own, and nothing waits for it.
}

void CMainFrame::OpenItemDocument(int nIndex) {
    const std::string strName = m_DynamicMenu.GetItemName(nIndex);
    const std::string strTarget = m_DynamicMenu.GetItemData(nIndex);
    if (!MayStartFromMenuFile(strName, kCannotOpen)) {
        return;
    }
    if (HasNoData(strTarget)) {
        return ReportCannotStart(kCannotOpen, strName, "Open", strTarget,
                                 "There is nothing to open: write a path or an address on the "
                                 "item's COMMENT line.");
    }
    const std::string strHome = HomeFolder();
    SHELLEXECUTEINFOA sei = {};
    sei.cbSize = sizeof(sei);
    sei.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    sei.hwnd = m_hWnd;
    sei.lpVerb = "open";
    sei.lpFile = strTarget.c_str();
    sei.lpDirectory = strHome.empty() ? NULL : strHome.c_str();
    sei.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExA(&sei)) {
        // The program is ending: there is nobody to tell.
        if (::GetLastError() == ERROR_CANCELLED) {
            return;
        }
        ReportCannotStart(kCannotOpen, strName, "Open", strTarget, LastErrorText());
    }
}

BOOL CMainFrame::MayStartFromMenuFile(const std::string& strName, const char* pszFailure) {
    // Judged now, not when the file was read: a mode changed since counts.
    const CMenuFileTrust trust = CMenuFileTrust::Judge(m_strCheckPath);
    if (trust.IsTrusted()) {
        return TRUE;
    }
    ReportCannotStart(pszFailure, strName, NULL, std::string(),
                      "Only a menu file that nobody else can change may start programs: " +
                          trust.Describe());
    return FALSE;
}

void CMainFrame::ReportCannotStart(const char* pszFailure, const std::string& strName,
                                   const char* pszWhat, const std::string& strWhat,
                                   const std::string& strReason) {
    char szMessage[kMessageSize];
    if (pszWhat) {
        ComposeMessage(szMessage, "%s\nItem selected\nItem Name: %s\n%s: %s\nReason: %s",
                       pszFailure, strName.c_str(), pszWhat, strWhat.c_str(), strReason.c_str());
    } else {
        ComposeMessage(szMessage, "%s\nItem selected\nItem Name: %s\nReason: %s", pszFailure,
                       strName.c_str(), strReason.c_str());
    }
    AfxMessageBox(szMessage, MB_OK | MB_ICONERROR, 0);
}

void CMainFrame::ReportUnknownFunction(int nIndex) {
    const std::string strName = m_DynamicMenu.GetItemName(nIndex);
    const std::string strData = m_DynamicMenu.GetItemData(nIndex);
    const std::string strFunction = m_DynamicMenu.GetItemFunction(nIndex);
    char szMessage[kMessageSize];
    ComposeMessage(
        szMessage,
        "UNKNOWN FUNCTION\nItem selected\nItem Name: %s\nAssociated data: %s\nFunction: %s",
        strName.c_str(), strData.c_str(), strFunction.c_str());
    AfxMessageBox(szMessage, MB_OK | MB_ICONERROR, 0);
}
