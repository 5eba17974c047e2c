/*
 * Turns a built menu into text lines by walking it through the menu calls, with pictures taken
 * from a second source. DumpMenu first tracks the menu on the headless desktop, which records a
 * snapshot of the entries. Walk then goes through the live menu and the snapshot side by side, by
 * position, and calls itself for submenus. BallColour names a picture by looking for a known
 * colour in its pixels.
 */
#include "tests/menu/popup/menu_dump.h"

#include "platform/winapi/internal/gdi_objects.h"

#include <algorithm>
#include <cstdint>

namespace {

struct Ball {
    const char* name;
    std::uint32_t rgb;
};
constexpr Ball kBalls[] = {
    {"red", 0xFF3F00},
    {"green", 0x7FDF55},
    {"yellow", 0xFFDF55},
};

std::string EntryText(HMENU hMenu, int nPos) {
    char szText[512];
    const int nLen =
        GetMenuStringA(hMenu, static_cast<UINT>(nPos), szText, sizeof szText, MF_BYPOSITION);
    // The length is the count the call returns, with a negative one taken as 0, so a failed call
    // gives an empty text.
    return std::string(szText, static_cast<std::size_t>(std::max(nLen, 0)));
}

void Walk(HMENU hMenu, const std::vector<KMenuEntryView>* pViews, const std::string& indent,
          std::vector<std::string>& out) {
    const int nCount = GetMenuItemCount(hMenu);
    // Entries are paired by position, so with different counts the pictures could land on the
    // wrong lines. The walk notes this and goes on without pictures at this level and below.
    if (pViews && pViews->size() != static_cast<std::size_t>(std::max(nCount, 0))) {
        out.push_back(indent + "(snapshot differs)");
        pViews = nullptr;
    }
    for (int i = 0; i < nCount; ++i) {
        const KMenuEntryView* pView = pViews ? &(*pViews)[static_cast<std::size_t>(i)] : nullptr;
        // A popup's state carries its entry count above the low byte, so the
        // separator bit means something only for other entries.
        const HMENU hSub = GetSubMenu(hMenu, i);
        const UINT nState = GetMenuState(hMenu, static_cast<UINT>(i), MF_BYPOSITION);
        std::string line = indent;
        if (hSub) {
            line += "popup " + EntryText(hMenu, i);
        } else if (nState & MF_SEPARATOR) {
            line += "-";
        } else {
            line += std::to_string(GetMenuItemID(hMenu, i)) + " " + EntryText(hMenu, i);
        }
        if (pView && pView->bmpUnchecked) {
            line += " [" + BallColour(pView->bmpUnchecked) + "]";
        }
        // Compares handles, so two separate bitmaps with equal pixels count as different.
        if (pView && pView->bmpChecked != pView->bmpUnchecked) {
            line += " [checked differs]";
        }
        if (nState & (MF_GRAYED | MF_DISABLED)) {
            line += " grayed";
        }
        out.push_back(line);
        if (hSub) {
            Walk(hSub, pView ? &pView->children : nullptr, indent + "  ", out);
        }
    }
}

} // namespace

std::vector<std::string> DumpMenu(HMENU hMenu, HWND owner, KHeadlessDesktop& desktop) {
    const std::size_t nShown = desktop.Popups().size();
    desktop.DismissPopup();
    TrackPopupMenu(hMenu, TPM_RETURNCMD, 0, 0, 0, owner, NULL);
    // Only a popup added by this call counts; otherwise back() could give the snapshot of an
    // earlier menu. Without one the entries are still listed, after a note.
    const std::vector<KMenuEntryView>* pViews =
        desktop.Popups().size() > nShown ? &desktop.Popups().back().request.entries : nullptr;
    std::vector<std::string> out;
    if (!pViews) {
        out.push_back("(not shown)");
    }
    Walk(hMenu, pViews, "", out);
    return out;
}

std::string BallColour(HBITMAP hBitmap) {
    const KImage* pImage = kgdi::BitmapImage(hBitmap);
    if (!pImage) {
        return "dead";
    }
    for (const Ball& ball : kBalls) {
        // The mask drops the top byte, so only the colour itself is compared.
        if (std::any_of(pImage->pixels.begin(), pImage->pixels.end(),
                        [&](std::uint32_t px) { return (px & 0xFFFFFF) == ball.rgb; })) {
            return ball.name;
        }
    }
    return "unknown";
}
