/*
 * Runs the class library's message boxes, bitmap and menu wrappers and program start-up on a
 * headless desktop that records what would be shown. The fixture registers the test resources,
 * installs a new desktop and resets the one shared application object before each test. The
 * wrapper tests keep raw handles and ask the platform about them afterwards, which shows who owned
 * what. The start-up tests set hooks on the application object and then call AfxWinMain.
 */
#include "platform/desktop/headless/headless_desktop.h"
#include "tests/platform/classlib/test_app.h"
#include "tests/platform/classlib/test_resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ClasslibDesktopTest : public ::testing::Test {
protected:
    // The application object outlives each test, and its hooks may capture an earlier test's
    // locals by reference, so they are cleared here. The resources are registered before
    // SetCurrentHandles, since the title the tests expect in m_pszAppName comes from them.
    void SetUp() override {
        RegisterClasslibTestResources();
        m_desktop.Install();
        TestApp().m_pMainWnd = nullptr;
        TestApp().onInitApplication = nullptr;
        TestApp().onInitInstance = nullptr;
        TestApp().SetCurrentHandles();
    }
    // Runs before m_desktop is destroyed, so the application never points at a window of a desktop
    // that is gone.
    void TearDown() override { TestApp().m_pMainWnd = nullptr; }
    KHeadlessDesktop m_desktop;
};

} // namespace

TEST_F(ClasslibDesktopTest, AfxMessageBoxUsesTheTitleAndTheIconRule) {
    ASSERT_STREQ(TestApp().m_pszAppName, kTestAppTitle);
    // With no icon asked for, MB_OK and MB_OKCANCEL gain the exclamation mark and MB_YESNO the
    // question mark. An icon given by the caller is kept, and MB_RETRYCANCEL gains none.
    struct Case {
        UINT type;
        UINT shownStyle;
    } cases[] = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},
        {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {MB_YESNO, MB_YESNO | MB_ICONQUESTION},
        {MB_OK | MB_ICONINFORMATION, MB_OK | MB_ICONINFORMATION},
        {MB_OK | MB_ICONERROR, MB_OK | MB_ICONERROR},
        {MB_RETRYCANCEL, MB_RETRYCANCEL},
    };
    for (const Case& c : cases) {
        AfxMessageBox("text", c.type);
    }
    const auto& shown = m_desktop.MessageBoxes();
    // Must stop the test on a mismatch, because the loop below indexes cases by the boxes shown.
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].request.style, cases[i].shownStyle) << i;
        EXPECT_EQ(shown[i].request.caption, kTestAppTitle) << i;
        EXPECT_EQ(shown[i].request.text, "text") << i;
    }
}

TEST_F(ClasslibDesktopTest, AfxMessageBoxIsOwnedByTheMainWindowAndTakesNullOrAnId) {
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(kTestMenuId));
    TestApp().m_pMainWnd = frame;
    m_desktop.AnswerMessageBox(IDOK);
    EXPECT_EQ(AfxMessageBox(static_cast<LPCTSTR>(nullptr)), IDOK);
    // An unsigned number picks the overload that loads the text from the string table, here string
    // 131.
    AfxMessageBox(kTitledMenuId, MB_OK | MB_ICONINFORMATION);
    const auto& shown = m_desktop.MessageBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].request.owner, frame->m_hWnd);
    EXPECT_EQ(shown[0].request.text, "");
    EXPECT_EQ(shown[1].request.text, "Framed\nDoc");
    // Cleared before the frame is destroyed, so the application is not left with a pointer to it.
    TestApp().m_pMainWnd = nullptr;
    frame->DestroyWindow();
}

TEST_F(ClasslibDesktopTest, CBitmapDeletesItsBitmapWhenDestroyed) {
    HBITMAP hBitmap;
    {
        // The inner scope runs the destructor before the handle is tried again below.
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadBitmap(kTestBitmapId));
        hBitmap = bitmap;
        ASSERT_TRUE(hBitmap);
        EXPECT_EQ(::GetObjectType(bitmap.GetSafeHandle()), static_cast<DWORD>(OBJ_BITMAP));
        // A second load keeps the first bitmap and leaks nothing.
        EXPECT_FALSE(bitmap.LoadBitmap(kTestBitmapId));
        EXPECT_EQ(static_cast<HBITMAP>(bitmap), hBitmap);
    }
    // Deleting fails because the destructor has already deleted the bitmap.
    EXPECT_FALSE(::DeleteObject(hBitmap));

    CBitmap kept;
    ASSERT_TRUE(kept.Attach(::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCE(kTestBitmapId))));
    const HBITMAP hKept = KBitmapOf(kept.Detach());
    EXPECT_TRUE(::DeleteObject(hKept)); // detached: still alive, ours to delete
    EXPECT_FALSE(CBitmap().LoadBitmap(4711));
}

TEST_F(ClasslibDesktopTest, CMenuWrapsHandlesAndDestroysOnlyWhatItOwns) {
    CMenu loaded;
    ASSERT_TRUE(loaded.LoadMenu(kTestMenuId));
    CMenu* popup = loaded.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    // The same handle gives the same temporary wrapper until the loop is idle.
    EXPECT_EQ(CMenu::FromHandle(popup->m_hMenu), popup);
    // A handle held by a lasting wrapper gives back that very object, not a temporary one.
    EXPECT_EQ(CMenu::FromHandle(loaded.m_hMenu), &loaded);
    EXPECT_EQ(CMenu::FromHandle(HMENU()), nullptr);
    EXPECT_EQ(popup->GetMenuItemCount(), 3u);
    EXPECT_EQ(popup->GetMenuItemID(1), static_cast<UINT>(ID_APP_ABOUT));
    // The raw handle is kept because the popup wrapper is temporary and must not be used once the
    // maps are freed.
    const HMENU hPopup = popup->m_hMenu;

    // Freeing temporaries never destroys the menus they wrapped.
    AfxFreeTempMaps();
    EXPECT_TRUE(::IsMenu(hPopup));

    // A popup inserted into another menu belongs to it and dies with it.
    CMenu* sub = new CMenu;
    ASSERT_TRUE(sub->CreatePopupMenu());
    sub->AppendMenu(MF_STRING, 48000, "Item");
    const HMENU hSub = sub->m_hMenu;
    // Fetched anew, as the earlier wrapper went with the temporary maps.
    CMenu* popup2 = loaded.GetSubMenu(0);
    popup2->InsertMenu(0, MF_BYPOSITION | MF_POPUP, (UINT_PTR)hSub, "Branch");
    // Without Detach, the delete would destroy a menu that now belongs to the loaded one.
    sub->Detach();
    delete sub;
    EXPECT_TRUE(::IsMenu(hSub));
    // Destroying the top menu takes its popup and the inserted branch along, so both handles are
    // dead below.
    EXPECT_TRUE(loaded.DestroyMenu());
    EXPECT_FALSE(::IsMenu(hPopup));
    EXPECT_FALSE(::IsMenu(hSub));
    EXPECT_FALSE(loaded.DestroyMenu());

    // The destructor destroys an attached menu.
    HMENU hOwned;
    {
        CMenu owned;
        ASSERT_TRUE(owned.CreateMenu());
        hOwned = owned;
    }
    EXPECT_FALSE(::IsMenu(hOwned));
}

TEST_F(ClasslibDesktopTest, AfxWinMainRunsTheStartUpStepsInOrder) {
    std::vector<std::string> steps;
    TestApp().onInitApplication = [&] {
        steps.push_back("InitApplication");
        return TRUE;
    };
    TestApp().onInitInstance = [&] {
        steps.push_back("InitInstance");
        CFrameWnd* frame = new CFrameWnd;
        if (!frame->LoadFrame(kTestMenuId)) {
            return FALSE;
        }
        TestApp().m_pMainWnd = frame;
        // Posted rather than sent, so the close waits in the queue until InitInstance has returned
        // and the message loop runs. Nothing else in this test asks the loop to end.
        frame->PostMessage(WM_CLOSE);
        return TRUE;
    };
    // A writable array, since a string literal does not convert to a plain char pointer.
    char cmdLine[] = "";
    EXPECT_EQ(AfxWinMain(HINSTANCE(), HINSTANCE(), cmdLine, SW_SHOWNORMAL), 0);
    EXPECT_EQ(steps, (std::vector<std::string>{"InitApplication", "InitInstance"}));
    EXPECT_STREQ(TestApp().m_pszAppName, kTestAppTitle);
    EXPECT_EQ(TestApp().m_pMainWnd, nullptr);
}

TEST_F(ClasslibDesktopTest, AfxWinMainStopsWhenAnInitialisationRefuses) {
    int instances = 0;
    // A refusal here gives exit code 1 before InitInstance is reached, so the counter stays at 0.
    TestApp().onInitApplication = [] { return FALSE; };
    TestApp().onInitInstance = [&] {
        ++instances;
        return TRUE;
    };
    char cmdLine[] = "";
    EXPECT_EQ(AfxWinMain(HINSTANCE(), HINSTANCE(), cmdLine, SW_SHOWNORMAL), 1);
    EXPECT_EQ(instances, 0);

    // InitInstance refusing after making a frame: the frame goes, no loop runs.
    TestApp().onInitApplication = nullptr;
    // The frame is already the main window when this hook refuses, so AfxWinMain has to clear
    // m_pMainWnd as well as return 1.
    TestApp().onInitInstance = [] {
        CFrameWnd* frame = new CFrameWnd;
        frame->LoadFrame(kTestMenuId);
        TestApp().m_pMainWnd = frame;
        return FALSE;
    };
    EXPECT_EQ(AfxWinMain(HINSTANCE(), HINSTANCE(), cmdLine, SW_SHOWNORMAL), 1);
    EXPECT_EQ(TestApp().m_pMainWnd, nullptr);
}
