// The desktop's side of the common dialogs: the platform hands a request to
// the host and waits in a nested message loop until the host calls back with
// the answer (at once, or later from its own event handling). A host must
// call back exactly once per request.
#pragma once

#include "platform/winapi/gdi.h"
#include "platform/winapi/types.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

enum class KFileDialogKind { Open, Save };

struct KFileDialogRequest {
    KFileDialogKind kind = KFileDialogKind::Open;
    HWND owner;
    std::string title;                                        // empty: the desktop's own
    std::vector<std::pair<std::string, std::string>> filters; // description, pattern(s)
    int filterIndex = 1;                                      // 1-based, as in the record
    std::string initialDir;
    std::string initialName; // may be a pattern such as "*.dat"
    std::string defaultExt;  // without the dot; empty for none
    DWORD flags = 0;         // OFN_*
};

struct KFileDialogAnswer {
    bool accepted = false;
    std::string path; // as the user gave it; the platform adds the default extension
    int filterIndex = 1;
    bool readOnly = false;
};

struct KFontDialogRequest {
    HWND owner;
    LOGFONTA font; // the initial font when flags has CF_INITTOLOGFONTSTRUCT
    COLORREF color = 0;
    DWORD flags = 0; // CF_*
    int dpi = 96;    // to turn lfHeight into points
};

struct KFontDialogAnswer {
    bool accepted = false;
    LOGFONTA font;
    COLORREF color = 0;
};

struct KColorDialogRequest {
    HWND owner;
    COLORREF color = 0; // the initial colour when flags has CC_RGBINIT
    std::array<COLORREF, 16> customColors{};
    DWORD flags = 0; // CC_*
};

struct KColorDialogAnswer {
    bool accepted = false;
    COLORREF color = 0;
    std::array<COLORREF, 16> customColors{};
};

struct KPrintDialogRequest {
    HWND owner;
    DWORD flags = 0; // PD_*
    WORD fromPage = 0, toPage = 0, minPage = 0, maxPage = 0;
    WORD copies = 1;
};

struct KPrintDialogAnswer {
    bool accepted = false;
    DWORD range = 0; // PD_ALLPAGES, PD_SELECTION or PD_PAGENUMS
    bool collate = false;
    bool printToFile = false;
    WORD fromPage = 0, toPage = 0;
    WORD copies = 1;
};

class KCommonDialogHost {
public:
    virtual ~KCommonDialogHost() = default;

    virtual void ShowFileDialog(const KFileDialogRequest& request,
                                std::function<void(const KFileDialogAnswer&)> done) = 0;
    virtual void ShowFontDialog(const KFontDialogRequest& request,
                                std::function<void(const KFontDialogAnswer&)> done) = 0;
    virtual void ShowColorDialog(const KColorDialogRequest& request,
                                 std::function<void(const KColorDialogAnswer&)> done) = 0;
    virtual void ShowPrintDialog(const KPrintDialogRequest& request,
                                 std::function<void(const KPrintDialogAnswer&)> done) = 0;
};

// The host the common dialogs go to; with none, every dialog fails with
// CDERR_DIALOGFAILURE. The host is not owned.
void KSetCommonDialogHost(KCommonDialogHost* host);
KCommonDialogHost* KGetCommonDialogHost();
