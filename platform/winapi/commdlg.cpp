// The common dialogs: each record is turned into a request for the desktop,
// the platform waits for the answer in a nested loop, and the answer is
// written back into the caller's record.
#include "platform/winapi/commdlg.h"

#include "platform/desktop/desktop.h"
#include "platform/winapi/crt.h"
#include "platform/winapi/internal/modal_loop.h"
#include "platform/winapi/internal/modal_owner.h"
#include "platform/winapi/internal/print_flags.h"
#include "platform/winapi/kernel.h"
#include "platform/winapi/user.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Kept per thread, so a dialog on one thread does not disturb the error another thread is about to
// read.
thread_local DWORD t_lastError = 0;

// Returns FALSE so that a caller can record the error and leave in one statement.
BOOL Fail(DWORD error) {
    t_lastError = error;
    return FALSE;
}

// Each call starts with no error, and refuses a missing record or one of
// another size before reading anything else of it.
template <class Record> BOOL RecordUsable(const Record* record) {
    // Cleared before any check, which is why a later cancel, returning FALSE without calling Fail,
    // reads as error 0.
    t_lastError = 0;
    if (!record) {
        return Fail(CDERR_INITIALIZATION);
    }
    if (record->lStructSize != sizeof(Record)) {
        return Fail(CDERR_STRUCTSIZE);
    }
    return TRUE;
}

// Shows the request and waits. nullopt when cancelled, also when the
// program quits meanwhile.
std::optional<KModalAnswer> Ask(const KCommonDialogRequest& request) {
    // Lives until Ask returns, so it spans the whole wait for the answer.
    const KModalOwner owner(request.owner);
    std::optional<KModalAnswer> answer = KAskDesktop(request);
    // Any code other than kOk counts as a cancel, and the callers then leave the record as it was.
    if (!answer || answer->code != static_cast<int>(KAnswerButton::kOk)) {
        return std::nullopt;
    }
    return answer;
}

// Copies whole characters of `text` into a field of `size` bytes, terminated.
void CopyField(char* field, std::size_t size, const std::string& text) {
    if (!field || size == 0) {
        return;
    }
    std::size_t n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.c_str());
    while (n < text.size()) {
        const std::size_t next = KMbcsCharLength(p + n);
        // One byte is held back for the NUL. With size 4 and a text of a 1-byte, a 2-byte and a
        // 3-byte character, the first two fill 3 bytes, the third would need 6 and is dropped
        // whole, and the NUL goes at index 3.
        if (n + next > size - 1) {
            break;
        }
        n += next;
    }
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// ---- File dialogs ----

std::size_t NameStart(const std::string& path) {
    // Both separators count. For "C:\dir\a.txt" the last one is at 6, so the name starts at 7; a
    // path that ends in a separator gives its own length, meaning an empty name.
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? 0 : slash + 1;
}

std::vector<KFileFilter> ReadFilters(LPCSTR filter) {
    std::vector<KFileFilter> filters;
    // Walks the list pair by pair, stepping over each string and its NUL. For "Text\0*.txt\0\0" p
    // moves on by 5, then by 6, and stops at the empty string. A null filter gives an empty list.
    for (const char* p = filter; p && *p;) {
        KFileFilter f;
        f.description = p;
        p += f.description.size() + 1;
        if (!*p) {
            break; // a description without a pattern ends the list
        }
        f.pattern = p;
        p += f.pattern.size() + 1;
        filters.push_back(std::move(f));
    }
    return filters;
}

// A name typed without an extension gets the default one (its first three
// characters, as the platform appends them).
std::string WithDefaultExtension(std::string path, LPCSTR defExt) {
    if (!defExt || !*defExt) {
        return path;
    }
    // A leading dot is dropped before the cut to three, so ".html" becomes "htm" and "report"
    // becomes "report.htm".
    std::string ext = defExt[0] == '.' ? defExt + 1 : defExt;
    ext = ext.substr(0, 3);
    // Only the last component is searched for a dot; otherwise a directory such as "v1.2" would
    // stop the extension from being added.
    const std::string name = path.substr(NameStart(path));
    if (!ext.empty() && !name.empty() && name.find('.') == std::string::npos) {
        path += "." + ext;
    }
    return path;
}

// Serves both open and save: checks the record, builds the request, waits, then writes the answer
// back. A cancel leaves the record unchanged, while a path too long for the buffer changes at most
// its first two bytes.
BOOL FileDialog(LPOPENFILENAMEA ofn, KCommonDialogKind kind) {
    if (!RecordUsable(ofn)) {
        return FALSE;
    }
    // The buffer is needed both for the initial name and for the result, so it is required before
    // anything is shown.
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        return Fail(CDERR_INITIALIZATION);
    }
    KCommonDialogRequest request;
    request.kind = kind;
    request.owner = ofn->hwndOwner;
    request.flags = ofn->Flags;
    request.options.mustExist = (ofn->Flags & OFN_FILEMUSTEXIST) != 0;
    request.options.confirmOverwrite = (ofn->Flags & OFN_OVERWRITEPROMPT) != 0;
    request.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    request.filters = ReadFilters(ofn->lpstrFilter);
    // Filter numbers count from 1; a 0 from the caller is passed on as the first filter.
    request.filterIndex = ofn->nFilterIndex ? static_cast<int>(ofn->nFilterIndex) : 1;
    // The read is bounded by the buffer size, so an initial name without a NUL does not run past
    // its end.
    request.fileName.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    request.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    request.defaultExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";

    const std::optional<KModalAnswer> answer = Ask(request);
    if (!answer) {
        return FALSE;
    }
    const std::string path = WithDefaultExtension(answer->path, ofn->lpstrDefExt);
    if (path.size() + 1 > ofn->nMaxFile) {
        // The platform tells the caller the size it needs in the first two bytes.
        if (ofn->nMaxFile >= 2) {
            // The size counts the NUL and is capped at 0xFFFF to fit a WORD. A 20-byte path with
            // nMaxFile 20 fails and reports 21.
            const WORD needed = static_cast<WORD>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
            std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
        }
        return Fail(FNERR_BUFFERTOOSMALL);
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    const std::size_t nameAt = NameStart(path);
    const std::size_t lastDot = path.find_last_of('.');
    // A dot before the name belongs to a directory and is ignored: "C:\v1.2\readme" has no
    // extension.
    const std::size_t dot =
        lastDot != std::string::npos && lastDot >= nameAt ? lastDot : std::string::npos;
    ofn->nFileOffset = static_cast<WORD>(std::min<std::size_t>(nameAt, 0xFFFF));
    // Index of the first character after the dot, or of the terminating NUL when there is no
    // extension. "C:\dir\a.txt" gives 7 for the name and 9 here.
    ofn->nFileExtension = static_cast<WORD>(
        std::min<std::size_t>(dot == std::string::npos ? path.size() : dot + 1, 0xFFFF));
    // The title is optional, and one too long for its field is cut at a whole character without
    // failing the call.
    CopyField(ofn->lpstrFileTitle, ofn->nMaxFileTitle, path.substr(nameAt));
    ofn->nFilterIndex = static_cast<DWORD>(answer->filterIndex);
    const std::string defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    const std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (ofn->lpstrDefExt && ext != defExt) {
        ofn->Flags |= OFN_EXTENSIONDIFFERENT;
    } else {
        // Cleared explicitly, because the caller may reuse a record that still has the bit from an
        // earlier call.
        ofn->Flags &= ~static_cast<DWORD>(OFN_EXTENSIONDIFFERENT);
    }
    return TRUE;
}

// ---- Font ----

int DesktopDpi() {
    // The fallback also keeps the value positive, since ChoiceOf divides by it.
    const int dpi = KCurrentDesktop().LogPixelsY();
    return dpi > 0 ? dpi : 96;
}

KFontChoice ChoiceOf(const LOGFONTA& lf, int dpi) {
    KFontChoice f;
    f.height = lf.lfHeight;
    f.width = lf.lfWidth;
    f.escapement = lf.lfEscapement;
    f.orientation = lf.lfOrientation;
    f.weight = lf.lfWeight;
    f.italic = lf.lfItalic;
    f.underline = lf.lfUnderline;
    f.strikeOut = lf.lfStrikeOut;
    f.charSet = lf.lfCharSet;
    f.outPrecision = lf.lfOutPrecision;
    f.clipPrecision = lf.lfClipPrecision;
    f.quality = lf.lfQuality;
    f.pitchAndFamily = lf.lfPitchAndFamily;
    // The name may fill the whole array without a NUL, hence the bounded length.
    f.faceName.assign(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    const LONG h = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    // Pixels to tenths of a point: 720 is 72 points per inch times ten. A height of -16 at 96 dpi
    // gives 16 * 720 / 96 = 120, which is 12 points.
    f.pointSize = MulDiv(h, 720, dpi);
    return f;
}

void StoreChoice(const KFontChoice& f, LOGFONTA& lf, int dpi) {
    // A height in the answer wins; otherwise it is worked out from the point size, the reverse of
    // ChoiceOf. 120 at 96 dpi gives -16, negative because that is how LOGFONT marks a character
    // height rather than a cell height.
    lf.lfHeight = f.height ? f.height : -MulDiv(f.pointSize, dpi, 720);
    lf.lfWidth = f.width;
    lf.lfEscapement = f.escapement;
    lf.lfOrientation = f.orientation;
    lf.lfWeight = f.weight;
    lf.lfItalic = f.italic;
    lf.lfUnderline = f.underline;
    lf.lfStrikeOut = f.strikeOut;
    lf.lfCharSet = f.charSet;
    lf.lfOutPrecision = f.outPrecision;
    lf.lfClipPrecision = f.clipPrecision;
    lf.lfQuality = f.quality;
    lf.lfPitchAndFamily = f.pitchAndFamily;
    CopyField(lf.lfFaceName, LF_FACESIZE, f.faceName);
}

// ---- Print ----

// What the person chooses in the print dialog, as the PD_ flags say it.
constexpr DWORD kPrintChosen = PD_SELECTION | PD_PAGENUMS | PD_COLLATE | PD_PRINTTOFILE;

// The first three flags forbid or hide a choice, so they are inverted into options that allow it.
void ReadPrintFlags(DWORD flags, KCommonDialogRequest& request) {
    request.options.pageRange = !(flags & PD_NOPAGENUMS);
    request.options.selection = !(flags & PD_NOSELECTION);
    request.options.printToFile = !(flags & PD_HIDEPRINTTOFILE);
    KReadChosenPrintFlags(flags, request.print);
}

// The reverse of KReadChosenPrintFlags. A range of all pages adds no bit, as PD_ALLPAGES is 0.
DWORD ChosenPrintFlags(const KPrintChoice& p) {
    DWORD flags = 0;
    if (p.range == KPrintRange::kPages) {
        flags |= PD_PAGENUMS;
    } else if (p.range == KPrintRange::kSelection) {
        flags |= PD_SELECTION;
    }
    if (p.collate) {
        flags |= PD_COLLATE;
    }
    if (p.printToFile) {
        flags |= PD_PRINTTOFILE;
    }
    return flags;
}

} // namespace

// When both range bits are set, PD_PAGENUMS wins over PD_SELECTION.
void KReadChosenPrintFlags(DWORD flags, KPrintChoice& choice) {
    choice.range = (flags & PD_PAGENUMS)    ? KPrintRange::kPages
                   : (flags & PD_SELECTION) ? KPrintRange::kSelection
                                            : KPrintRange::kAll;
    choice.collate = (flags & PD_COLLATE) != 0;
    choice.printToFile = (flags & PD_PRINTTOFILE) != 0;
}

BOOL GetOpenFileNameA(LPOPENFILENAMEA lpofn) {
    return FileDialog(lpofn, KCommonDialogKind::kFileOpen);
}

BOOL GetSaveFileNameA(LPOPENFILENAMEA lpofn) {
    return FileDialog(lpofn, KCommonDialogKind::kFileSave);
}

BOOL ChooseFontA(LPCHOOSEFONTA lpcf) {
    if (!RecordUsable(lpcf)) {
        return FALSE;
    }
    if (!lpcf->lpLogFont) {
        return Fail(CDERR_INITIALIZATION);
    }
    // The limits matter only with CF_LIMITSIZE; equal ones are accepted and allow a single size.
    if ((lpcf->Flags & CF_LIMITSIZE) && lpcf->nSizeMax < lpcf->nSizeMin) {
        return Fail(CFERR_MAXLESSTHANMIN);
    }
    const int dpi = DesktopDpi();
    KCommonDialogRequest request;
    request.kind = KCommonDialogKind::kFont;
    request.owner = lpcf->hwndOwner;
    request.flags = lpcf->Flags;
    if (lpcf->Flags & CF_INITTOLOGFONTSTRUCT) {
        request.font = ChoiceOf(*lpcf->lpLogFont, dpi);
    }
    // Set after the font is filled in, as ChoiceOf carries no colour; the record's colour is sent
    // even without CF_INITTOLOGFONTSTRUCT.
    request.font.color = lpcf->rgbColors;

    const std::optional<KModalAnswer> answer = Ask(request);
    if (!answer) {
        return FALSE;
    }
    // Must come before the point size below, which falls back on the height stored here when the
    // answer gives no size.
    StoreChoice(answer->font, *lpcf->lpLogFont, dpi);
    const LONG h = lpcf->lpLogFont->lfHeight;
    lpcf->iPointSize =
        answer->font.pointSize ? answer->font.pointSize : MulDiv(h < 0 ? -h : h, 720, dpi);
    if (lpcf->Flags & CF_EFFECTS) {
        lpcf->rgbColors = answer->font.color;
    }
    lpcf->nFontType = SCREEN_FONTTYPE;
    return TRUE;
}

BOOL ChooseColorA(LPCHOOSECOLORA lpcc) {
    if (!RecordUsable(lpcc)) {
        return FALSE;
    }
    // The array must be there and hold 16 colours, since that many are copied from it and perhaps
    // back into it.
    if (!lpcc->lpCustColors) {
        return Fail(CDERR_INITIALIZATION);
    }
    KCommonDialogRequest request;
    request.kind = KCommonDialogKind::kColor;
    request.owner = lpcc->hwndOwner;
    request.flags = lpcc->Flags;
    // Without CC_RGBINIT the dialog starts from black, and what rgbResult holds is ignored.
    request.color = (lpcc->Flags & CC_RGBINIT) ? lpcc->rgbResult : 0;
    std::memcpy(request.customColors.data(), lpcc->lpCustColors, sizeof(COLORREF) * 16);

    const std::optional<KModalAnswer> answer = Ask(request);
    if (!answer) {
        return FALSE;
    }
    // Keeps the three colour bytes and clears the top one, which is zero in a plain RGB COLORREF.
    lpcc->rgbResult = answer->color & 0x00FFFFFF;
    // A desktop that keeps no custom colours answers none; the caller's stay.
    const bool anyCustom = std::any_of(answer->customColors.begin(), answer->customColors.end(),
                                       [](COLORREF c) { return c != 0; });
    if (anyCustom) {
        std::memcpy(lpcc->lpCustColors, answer->customColors.data(), sizeof(COLORREF) * 16);
    }
    return TRUE;
}

BOOL PrintDlgA(LPPRINTDLGA lppd) {
    if (!RecordUsable(lppd)) {
        return FALSE;
    }
    // Answered before any request is built, so this flag never opens a dialog.
    if (lppd->Flags & PD_RETURNDEFAULT) {
        return Fail(PDERR_NODEFAULTPRN); // there is no printer to report
    }
    KCommonDialogRequest request;
    request.kind = KCommonDialogKind::kPrint;
    request.owner = lppd->hwndOwner;
    request.flags = lppd->Flags;
    request.print.copies = lppd->nCopies ? lppd->nCopies : 1;
    request.print.fromPage = lppd->nFromPage;
    request.print.toPage = lppd->nToPage;
    request.print.minPage = lppd->nMinPage;
    request.print.maxPage = lppd->nMaxPage;
    request.print.flags = lppd->Flags;
    ReadPrintFlags(lppd->Flags, request);

    const std::optional<KModalAnswer> answer = Ask(request);
    if (!answer) {
        return FALSE;
    }
    const KPrintChoice& p = answer->print;
    // Only the four bits the person decides are replaced. With flags 0x111 (return a DC, collate,
    // selection), choosing pages without collating gives 0x102.
    lppd->Flags = (lppd->Flags & ~kPrintChosen) | ChosenPrintFlags(p);
    lppd->nCopies = p.copies ? p.copies : 1;
    // For the other ranges the caller's page numbers stay as they were.
    if (p.range == KPrintRange::kPages) {
        lppd->nFromPage = p.fromPage;
        lppd->nToPage = p.toPage;
    }
    // Either flag gets a device context for the whole screen, which the caller then owns; without
    // them hDC is not touched.
    if (lppd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        lppd->hDC = GetDC(nullptr);
    }
    return TRUE;
}

// Reading does not clear the value; the next dialog call on the thread does.
DWORD CommDlgExtendedError() {
    return t_lastError;
}
