// The ball pictures when the resources that hold them are not there at first:
// a fill without them gives entries without pictures, a later fill loads what
// has appeared, and pictures that did load are kept, never loaded twice.
// This program carries no resources of its own; it registers them as it goes.
#include "menu/dynamic_menu.h"
#include "platform/classlib.h"
#include "platform/desktop/headless/headless_desktop.h"
#include "res/resource.h"
#include "tests/menu/menu_tree_builder.h"
#include "tests/menu/popup/menu_dump.h"
#include "tests/support/source_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Fills the same menu four times while bitmaps are registered step by step, and reads each result
// back as text lines. Fill builds a new popup each time and shows it on the headless desktop, and
// PictureOf takes a bitmap handle from the popup shown last. The order of the steps matters:
// registered modules stay, so each fill sees all that came before.
std::vector<unsigned char> ReadPicture(const char* pszName) {
    std::ifstream in(SourcePath(std::string("res/") + pszName), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps the pointer and copies nothing, so the array of blobs must live as long as the module is
// in use.
kres::Module ModuleOf(const kres::Blob* pBitmaps, std::size_t nCount) {
    kres::Module module{};
    module.language = 0x040C;
    module.bitmaps = pBitmaps;
    module.bitmapCount = nCount;
    return module;
}

class PictureRetryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The desktop is installed before the owner window is created.
        m_desktop.Install();
        WNDCLASSA wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "PictureRetryOwner";
        RegisterClassA(&wc);
        m_hOwner = CreateWindowExA(0, "PictureRetryOwner", "", 0, 0, 0, 10, 10, HWND(), HMENU(),
                                   HINSTANCE(), nullptr);
        ASSERT_TRUE(m_hOwner);
    }
    void TearDown() override { DestroyWindow(m_hOwner); }

    Lines Fill() {
        CMenu popup;
        EXPECT_TRUE(popup.CreatePopupMenu());
        CMenu* pPopup = &popup;
        m_menu.FillPopup(pPopup);
        // The dump is taken while popup still exists; the menu goes away with it when this method
        // returns.
        return DumpMenu(popup.m_hMenu, m_hOwner, m_desktop);
    }
    HBITMAP PictureOf(std::size_t nEntry) const {
        // Must follow a Fill that showed its popup. at() throws for an entry that is not there
        // instead of reading past the end.
        return m_desktop.Popups().back().request.entries.at(nEntry).bmpUnchecked;
    }

    KHeadlessDesktop m_desktop;
    HWND m_hOwner;
    CDynamicMenu m_menu;
};

TEST_F(PictureRetryTest, MissingPicturesAreLoadedLaterAndLoadedOnesKept) {
    const std::vector<unsigned char> red = ReadPicture("red_ball.bmp");
    const std::vector<unsigned char> green = ReadPicture("green_ball.bmp");
    const std::vector<unsigned char> yellow = ReadPicture("yellow_ball.bmp");
    // An empty vector means the picture file could not be read, and the message names the folder
    // searched.
    ASSERT_FALSE(red.empty() || green.empty() || yellow.empty()) << SourcePath("res");

    // The modules and blob arrays here are static, so they outlive the test body that registers
    // them.
    static const kres::Module empty = ModuleOf(nullptr, 0);
    ASSERT_TRUE(kres::RegisterProgramModule(empty));
    AddItem(m_menu.m_Root, "Rose", 0);
    AddItem(m_menu.m_Root, "Gold", 1);
    AddItem(m_menu.m_Root, "Ivy", 2);
    // The command id is 48000 plus the item's index, and without any bitmap the entries still
    // appear with id and text.
    EXPECT_EQ(Fill(), (Lines{"48000 Rose", "48001 Gold", "48002 Ivy"}));

    // Green and yellow appear; red, whose absence means "try again", does not.
    static const kres::Blob greenAndYellow[] = {
        {IDB_GREEN_BALL, green.data(), green.size()},
        {IDB_YELLOW_BALL, yellow.data(), yellow.size()},
    };
    static const kres::Module partial = ModuleOf(greenAndYellow, 2);
    ASSERT_TRUE(kres::RegisterModule(partial));
    EXPECT_EQ(Fill(), (Lines{"48000 Rose", "48001 Gold [green]", "48002 Ivy [yellow]"}));
    const HBITMAP hGreen = PictureOf(1);
    // Red is still missing, so this fill tries again with nothing new to find. The text alone
    // could not show a second load of green, so the handle is compared below: a bitmap loaded anew
    // would have another one.
    EXPECT_EQ(Fill(), (Lines{"48000 Rose", "48001 Gold [green]", "48002 Ivy [yellow]"}));
    EXPECT_EQ(PictureOf(1), hGreen);

    static const kres::Blob redOnly[] = {{IDB_RED_BALL, red.data(), red.size()}};
    static const kres::Module rest = ModuleOf(redOnly, 1);
    ASSERT_TRUE(kres::RegisterModule(rest));
    EXPECT_EQ(Fill(), (Lines{"48000 Rose [red]", "48001 Gold [green]", "48002 Ivy [yellow]"}));
    // Loading red at last must not replace the pictures that were already there.
    EXPECT_EQ(PictureOf(1), hGreen);
}

} // namespace
