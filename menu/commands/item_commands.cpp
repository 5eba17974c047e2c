// The item commands: what choosing a dynamic item of the tray popup runs,
// chosen by the item's function word. Every action is modal and leaves
// nothing behind: dialog results are dropped and nothing is written.
#include "app/kestro_app.h"
#include "app/main_frame.h"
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
        break;
    case 'P':
        if (strFunction == "PICK_COLOR") {
            return ShowColorDialog();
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
