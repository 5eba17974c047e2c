// The program ends cleanly after it has shown a popup with ball pictures:
// the static bitmaps that hold the pictures are destroyed at exit, and
// deleting their GDI objects then must find the platform's table still there.
// Nothing in this program touches that table before the first picture.
#include "menu/dynamic_menu.h"
#include "platform/classlib.h"
#include "platform/desktop/headless/headless_desktop.h"
#include "tests/menu/menu_tree_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void ShowOnePictureAndExit() {
    KHeadlessDesktop desktop;
    desktop.Install();
    CDynamicMenu menu;
    AddItem(menu.m_Root, "Rose", 0);
    CMenu popup;
    popup.CreatePopupMenu();
    CMenu* pPopup = &popup;
    menu.FillPopup(pPopup);
    std::exit(::GetMenuItemCount(popup.m_hMenu) == 1 ? 0 : 2);
}

TEST(PopupExitTest, ProgramEndsCleanlyAfterLoadingThePictures) {
    EXPECT_EXIT(ShowOnePictureAndExit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
