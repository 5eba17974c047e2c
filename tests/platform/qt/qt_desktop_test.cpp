// The Qt desktop under the real platform, on Qt's offscreen display: what
// the platform shows becomes the widgets a person would see, and what that
// person does with them comes back as the platform's answer.
#include "platform/desktop/qt/qt_accessible_names.h"
#include "platform/desktop/qt/qt_desktop.h"
#include "platform/desktop/qt/qt_event_loop.h"
#include "platform/desktop/qt/qt_images.h"
#include "platform/desktop/qt/qt_menu.h"
#include "platform/desktop/qt/qt_modal_widgets.h"
#include "platform/desktop/qt/qt_status_item.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "platform/winapi.h"
#include "platform/winapi/internal/gdi_objects.h"
#include "platform/winapi/testing/testing_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// The font configuration library keeps caches it never frees; under the
// leak checker they are its, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr UINT kHello = 48000;
constexpr UINT kDeep = 48001;
constexpr UINT kOff = 48002;
constexpr UINT kExit = 32772;

class QtDesktopTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!qApp) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "platform_qt_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives as long as the process
        }
    }

    void SetUp() override {
        KTestingResetPlatform();
        KInstallDesktop(&desktop, &loop);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "QtDesktopTestOwner";
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "QtDesktopTestOwner", "", WS_POPUP, 0, 0, 0, 0, HWND(), HMENU(),
                                HINSTANCE(), nullptr);
        ASSERT_TRUE(owner);
    }

    void TearDown() override { KInstallDesktop(nullptr, nullptr); }

    // What the person does once the platform waits with the thing shown.
    static void Then(std::function<void()> person) {
        QTimer::singleShot(0, qApp, std::move(person));
    }

    KQtEventLoop loop;
    KQtDesktop desktop;
    HWND owner;
};

template <class W> W* Shown() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<W*>(w); found && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

void Press(QWidget* target, int key, const QString& text = QString()) {
    ASSERT_NE(target, nullptr);
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
}

// Keys go where they would: to the innermost open menu.
void PressInMenu(int key) {
    Press(QApplication::activePopupWidget(), key);
}

HMENU TestPopup(HBITMAP ball) {
    HMENU more = CreatePopupMenu();
    InsertMenuA(more, 0, MF_BYPOSITION | MF_STRING, kDeep, "&Deep");
    InsertMenuA(more, 1, MF_BYPOSITION | MF_STRING | MF_GRAYED, kOff, "Off");
    HMENU popup = CreatePopupMenu();
    InsertMenuA(popup, 0, MF_BYPOSITION | MF_STRING, kHello, "&Hello");
    SetMenuItemBitmaps(popup, 0, MF_BYPOSITION, ball, ball);
    InsertMenuA(popup, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenuA(popup, 2, MF_BYPOSITION | MF_POPUP, static_cast<UINT_PTR>(more), "&More");
    InsertMenuA(popup, 3, MF_BYPOSITION | MF_STRING, kExit, "E&xit");
    SetMenuDefaultItem(popup, 3, TRUE);
    return popup;
}

TEST_F(QtDesktopTest, APopupIsAMenuOfItsEntriesAndAnswersTheChosenId) {
    HBITMAP ball =
        kgdi::CreateBitmap(KImage{2, 2, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000}});
    HMENU popup = TestPopup(ball);
    struct Row {
        const char* what;
        std::vector<int> keys;
        UINT chosen;
    };
    const Row rows[] = {
        {"first entry", {Qt::Key_Down, Qt::Key_Return}, kHello},
        {"last entry", {Qt::Key_Up, Qt::Key_Return}, kExit},
        {"in the submenu", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Return}, kDeep},
        {"dismissed", {Qt::Key_Escape}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QStringList texts;
        bool bold = false, pictured = false, offEnabled = true;
        Then([&] {
            QMenu* menu = Shown<QMenu>();
            ASSERT_NE(menu, nullptr);
            for (QAction* a : menu->actions()) {
                texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
            }
            bold = menu->actions().at(3)->font().bold();
            pictured = !menu->actions().at(0)->icon().isNull();
            QMenu* more = menu->actions().at(2)->menu();
            ASSERT_NE(more, nullptr);
            offEnabled = more->actions().at(1)->isEnabled();
            for (int key : row.keys) {
                PressInMenu(key);
            }
        });
        const BOOL chosen = TrackPopupMenu(popup, TPM_RETURNCMD, 10, 10, 0, owner, nullptr);
        EXPECT_EQ(static_cast<UINT>(chosen), row.chosen);
        EXPECT_EQ(texts, (QStringList{"&Hello", "-", "&More", "E&xit"}));
        EXPECT_TRUE(bold);
        EXPECT_TRUE(pictured);
        EXPECT_FALSE(offEnabled);
    }
    DestroyMenu(popup);
    DeleteObject(ball);
}

// A popup of thousands of entries, each with its picture, answers as a small
// one does, and its widgets are gone once the platform has waited again.
TEST_F(QtDesktopTest, APopupOfThousandsOfEntriesAnswersAndGoesWhenClosed) {
    constexpr UINT kEntries = 5000;
    const HBITMAP ball =
        kgdi::CreateBitmap(KImage{2, 2, std::vector<std::uint32_t>(4, 0xFFFF0000)});
    HMENU popup = CreatePopupMenu();
    for (UINT i = 0; i < kEntries; ++i) {
        InsertMenuA(popup, 0, MF_BYPOSITION | MF_STRING, kHello + kEntries - 1 - i, "Item");
        SetMenuItemBitmaps(popup, 0, MF_BYPOSITION, ball, ball);
    }
    qsizetype shown = 0;
    Then([&] {
        QMenu* menu = Shown<QMenu>();
        ASSERT_NE(menu, nullptr);
        shown = menu->actions().size();
        PressInMenu(Qt::Key_Up);
        PressInMenu(Qt::Key_Return);
    });
    const BOOL chosen = TrackPopupMenu(popup, TPM_RETURNCMD, 10, 10, 0, owner, nullptr);
    EXPECT_EQ(static_cast<UINT>(chosen), kHello + kEntries - 1);
    EXPECT_EQ(shown, static_cast<qsizetype>(kEntries));
    loop.Wait(loop.Now());
    QCoreApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<QMenu*>(widget), nullptr);
    }
    DestroyMenu(popup);
    DeleteObject(ball);
}

TEST_F(QtDesktopTest, AMessageBoxShowsItsStyleAndAnswersTheButtonPressed) {
    struct Row {
        UINT style;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton pressed; // NoButton: Escape
        int answer;
    };
    const Row rows[] = {
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, QMessageBox::Question, QMessageBox::No,
         QMessageBox::Yes, IDYES},
        {MB_OK | MB_ICONEXCLAMATION, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {MB_OKCANCEL, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::NoButton, IDCANCEL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.style);
        QString text, caption;
        QMessageBox::Icon icon{};
        QAbstractButton* defaultButton = nullptr;
        QAbstractButton* expectedDefault = nullptr;
        Then([&] {
            QMessageBox* box = Shown<QMessageBox>();
            ASSERT_NE(box, nullptr);
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            defaultButton = box->defaultButton();
            expectedDefault = box->button(row.defaultButton);
            if (row.pressed == QMessageBox::NoButton) {
                Press(box, Qt::Key_Escape);
            } else {
                box->button(row.pressed)->click();
            }
        });
        EXPECT_EQ(MessageBoxA(owner, "Saved \xc3\xa0 midi?", "Kestro", row.style), row.answer);
        EXPECT_EQ(text, QString::fromUtf8("Saved \xc3\xa0 midi?"));
        EXPECT_EQ(caption, "Kestro");
        EXPECT_EQ(icon, row.icon);
        EXPECT_EQ(defaultButton, expectedDefault);
    }
}

constexpr int kPath = 1007;
constexpr int kMinutes = 1008;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const kres::DialogControl kControls[] = {
    {"BUTTON", "OK", -1, IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 139, 65, 50, 14},
    {"BUTTON", "Cancel", -1, IDCANCEL, kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 199, 65, 50, 14},
    {"EDIT", "", -1, kPath, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 58, 37, 130, 12},
    {"EDIT", "", -1, kMinutes, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, 0, 109,
     18, 29, 12},
    {"BUTTON", "Notification", -1, 1009, kChild | BS_GROUPBOX, 0, 7, 7, 242, 50},
};
const kres::Dialog kDialogs[] = {
    {134, "Options", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 256,
     86, "MS Sans Serif", 8, kControls, std::size(kControls)},
};
const kres::Module kModule = {
    0x0409, nullptr, 0, nullptr, 0, kDialogs, std::size(kDialogs), nullptr, 0, nullptr, 0, nullptr};

std::string g_minutesOnOk;
int g_minutesChanges = 0;

INT_PTR CALLBACK OptionsProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetDlgItemTextA(dlg, kPath, "/home/menu.dat");
        SetDlgItemTextA(dlg, kMinutes, "5");
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == kMinutes && HIWORD(wParam) == EN_CHANGE) {
        ++g_minutesChanges;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        char buffer[64];
        GetDlgItemTextA(dlg, kMinutes, buffer, sizeof buffer);
        g_minutesOnOk = LOWORD(wParam) == IDOK ? buffer : "";
        EndDialog(dlg, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

TEST_F(QtDesktopTest, ADialogMirrorsThePlatformsTextsAndTypingReachesIt) {
    const HINSTANCE instance = kres::RegisterModule(kModule);
    QString title, path, minutesShown;
    bool okIsDefault = false;
    Then([&] {
        QDialog* dialog = Shown<QDialog>();
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 2);
        path = edits[0]->text();
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            okIsDefault = okIsDefault || (b->text() == "OK" && b->isDefault());
        }
        QLineEdit* minutes = edits[1];
        minutes->setFocus();
        minutes->selectAll();
        g_minutesChanges = 0;
        // Digits only: the 'x' never reaches the edit box.
        for (const char* c : {"1", "x", "2"}) {
            Press(minutes, c[0], QString::fromLatin1(c));
        }
        minutesShown = minutes->text();
        Press(minutes, Qt::Key_Return);
    });
    const INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(134), owner, OptionsProc, 0);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(title, "Options");
    EXPECT_EQ(path, "/home/menu.dat");
    EXPECT_TRUE(okIsDefault);
    EXPECT_EQ(minutesShown, "12");
    EXPECT_EQ(g_minutesOnOk, "12");
    // Each key is one change of the box, however long its text.
    EXPECT_EQ(g_minutesChanges, 2);
}

constexpr UINT kDropPath = WM_APP + 1;

// Destroys the path box once the dialog runs, as a program may do to a
// control it no longer wants.
INT_PTR CALLBACK DropPathProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        PostMessageA(dlg, kDropPath, 0, 0);
    } else if (message == kDropPath) {
        DestroyWindow(GetDlgItem(dlg, kPath));
        return TRUE;
    }
    return OptionsProc(dlg, message, wParam, lParam);
}

TEST_F(QtDesktopTest, AControlDestroyedWhileItsDialogIsShownLeavesTheScreen) {
    const HINSTANCE instance = kres::RegisterModule(kModule);
    std::vector<std::string> edits;
    Then([&] {
        QDialog* dialog = Shown<QDialog>();
        ASSERT_NE(dialog, nullptr);
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            edits.push_back((edit->isVisible() ? "" : "hidden ") + edit->text().toStdString());
        }
        Press(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(DialogBoxParamA(instance, MAKEINTRESOURCEA(134), owner, DropPathProc, 0), IDCANCEL);
    EXPECT_EQ(edits, std::vector<std::string>{"5"});
}

// A picture of two colours, as the ball pictures are, drawn at a scale
// factor of 2 and 3 holds those colours only: no pixel is smoothed.
TEST_F(QtDesktopTest, PicturesStayCrispAtLargerScaleFactors) {
    const std::uint32_t red = 0xFFFF0000;
    const std::uint32_t white = 0xFFFFFFFF;
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 13; ++x) {
            pixels.push_back((x + y) % 2 ? red : white);
        }
    }
    const HBITMAP ball = kgdi::CreateBitmap(KImage{13, 13, pixels});
    ASSERT_TRUE(ball);
    const QIcon icon = KQtBitmapIcon(ball);
    for (qreal scale : {2.0, 3.0}) {
        const QImage drawn = icon.pixmap(QSize(13, 13), scale).toImage();
        ASSERT_EQ(drawn.width(), static_cast<int>(13 * scale)) << scale;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb rgb = drawn.pixel(x, y);
                ASSERT_TRUE(rgb == red || rgb == white)
                    << "scale " << scale << " at " << x << "," << y << ": " << std::hex << rgb;
            }
        }
    }
    DeleteObject(ball);
}

// A bitmap becomes one icon, shared by every entry of every popup that shows
// it: made afresh for each entry, the pictures of a large menu weighed far
// more than its entries, and each popup left its own behind in Qt's cache.
TEST_F(QtDesktopTest, EveryEntryShowingABitmapSharesOneIcon) {
    const HBITMAP ball =
        kgdi::CreateBitmap(KImage{2, 2, std::vector<std::uint32_t>(4, 0xFF00FF00)});
    ASSERT_TRUE(ball);
    std::vector<KMenuEntryView> entries(3);
    for (KMenuEntryView& entry : entries) {
        entry.text = "Green";
        entry.bmpUnchecked = ball;
        entry.bmpChecked = ball;
    }
    std::vector<qint64> keys;
    for (int popup = 0; popup < 2; ++popup) {
        QMenu menu;
        KQtFillMenu(menu, entries);
        for (const QAction* action : menu.actions()) {
            ASSERT_FALSE(action->icon().isNull());
            keys.push_back(action->icon().cacheKey());
        }
    }
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), keys.front()), 6);
    DeleteObject(ball);
}

// A bitmap made after another was deleted shows its own picture, never the
// icon kept for the one before.
TEST_F(QtDesktopTest, ABitmapMadeAfterADeletedOneShowsItsOwnPicture) {
    const std::uint32_t colours[] = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00};
    for (const std::uint32_t colour : colours) {
        const HBITMAP bitmap =
            kgdi::CreateBitmap(KImage{2, 2, std::vector<std::uint32_t>(4, colour)});
        ASSERT_TRUE(bitmap);
        const QImage drawn = KQtBitmapIcon(bitmap).pixmap(QSize(2, 2), 1.0).toImage();
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(drawn.pixel(0, 0), colour) << std::hex << colour;
        DeleteObject(bitmap);
        EXPECT_TRUE(KQtBitmapIcon(bitmap).isNull());
    }
}

// Offscreen there is no notification area, so no icon to show a balloon
// from: it is passed over, as is one for an icon that is gone. How long a
// shown balloon stays holds for both kinds of icon.
TEST_F(QtDesktopTest, BalloonsWithNoIconArePassedOverAndStayWithinTheAreasBounds) {
    desktop.IconBalloon(KBalloonView{owner, 1, "menu.dat", "Line 3: broken", NIIF_WARNING, 0});
    KBalloonView shown{owner, 1, "menu.dat", "Line 3: broken\nand 1 more", NIIF_WARNING, 0};
    const std::pair<UINT, int> timeouts[] = {
        {0, 10000}, {9999, 10000}, {15000, 15000}, {30000, 30000}, {60000, 30000}};
    for (const auto& [asked, kept] : timeouts) {
        shown.timeoutMs = asked;
        EXPECT_EQ(KQtBalloonTimeout(shown), kept) << asked;
    }
}

// An edit box is named by its label as a screen reader hears it: the static
// text just before it in the template, else the nearest one on its line to
// its left; a label names one box only, and a button is no label.
TEST_F(QtDesktopTest, EditBoxesAreNamedByTheirLabels) {
    struct Control {
        char kind; // L a static text, E an edit box, B a button
        const char* text;
        int x, y;
    };
    struct Row {
        const char* why;
        std::vector<Control> controls;
        std::vector<const char*> names; // of the edit boxes, in order
    };
    const Row rows[] = {
        {"just before", {{'L', "Period", 0, 0}, {'E', "", 50, 0}}, {"Period"}},
        {"after it, to its left", {{'E', "", 50, 20}, {'L', "File", 0, 20}}, {"File"}},
        {"nearest to the left",
         {{'E', "", 100, 0}, {'L', "Far", 0, 0}, {'L', "Near", 50, 0}},
         {"Near"}},
        {"a button between, a label on another line",
         {{'L', "Top", 0, 0}, {'B', "OK", 0, 20}, {'E', "", 50, 40}},
         {""}},
        {"one box per label",
         {{'L', "Only", 0, 0}, {'E', "", 50, 0}, {'E', "", 100, 0}},
         {"Only", ""}},
        {"a shown '&'", {{'L', "Save & quit", 0, 0}, {'E', "", 50, 0}}, {"Save & quit"}},
    };
    for (const Row& row : rows) {
        QWidget dialog;
        std::vector<QLineEdit*> edits;
        for (const Control& c : row.controls) {
            QWidget* widget = nullptr;
            if (c.kind == 'L') {
                widget = new QLabel(c.text, &dialog);
            } else if (c.kind == 'B') {
                widget = new QPushButton(c.text, &dialog);
            } else {
                widget = new QLineEdit(&dialog);
            }
            widget->setGeometry(c.x, c.y, 45, 12);
            if (c.kind == 'E') {
                edits.push_back(static_cast<QLineEdit*>(widget));
            }
        }
        KQtNameControlsByLabels(dialog);
        ASSERT_EQ(edits.size(), row.names.size()) << row.why;
        for (std::size_t i = 0; i < edits.size(); ++i) {
            QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(edits[i]);
            ASSERT_TRUE(edit) << row.why;
            EXPECT_EQ(edit->text(QAccessible::Name).toStdString(), row.names[i]) << row.why;
        }
    }
}

TEST(QtNameFilterTest, TheBarFormsPatternsBecomeQtsFilterStrings) {
    struct Row {
        const char* description;
        const char* pattern;
        const char* filter;
    };
    const Row rows[] = {
        {"Menu files (*.dat)", "*.dat", "Menu files (*.dat)"},
        {"Texts", "*.txt;*.dat", "Texts (*.txt *.dat)"},
        {"All files (*.*)", "*.*", "All files (*.*)"},
        {"", "*.*", "(*.*)"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(KQtNameFilter(KFileFilter{row.description, row.pattern}), row.filter)
            << row.description;
    }
}

} // namespace
