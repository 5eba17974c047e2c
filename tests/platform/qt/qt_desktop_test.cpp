// The Qt desktop under the real platform, on Qt's offscreen display: what
// the platform shows becomes the widgets a person would see, and what that
// person does with them comes back as the platform's answer.
#include "platform/desktop/qt/qt_accessible_names.h"
#include "platform/desktop/qt/qt_desktop.h"
#include "platform/desktop/qt/qt_event_loop.h"
#include "platform/desktop/qt/qt_images.h"
#include "platform/desktop/qt/qt_long_popup.h"
#include "platform/desktop/qt/qt_menu.h"
#include "platform/desktop/qt/qt_modal_widgets.h"
#include "platform/desktop/qt/qt_notification_area.h"
#include "platform/desktop/qt/qt_status_item.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "platform/winapi.h"
#include "platform/winapi/internal/gdi_objects.h"
#include "platform/winapi/testing/testing_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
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

KQtLongPopup* ShownLongPopup() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = dynamic_cast<KQtLongPopup*>(w); found && found->isVisible()) {
            if (!found->parentWidget()) {
                return found; // the root, not a submenu
            }
        }
    }
    return nullptr;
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
// one does, and its widgets are gone once the platform has waited again. A
// level short of the long popup's length is still a QMenu.
TEST_F(QtDesktopTest, APopupOfThousandsOfEntriesAnswersAndGoesWhenClosed) {
    const HBITMAP ball =
        kgdi::CreateBitmap(KImage{2, 2, std::vector<std::uint32_t>(4, 0xFFFF0000)});
    struct Row {
        UINT entries;
        bool asMenu;
    };
    const auto longest = static_cast<UINT>(kQtLongPopupEntries);
    for (const Row row : {Row{longest - 1, true}, Row{longest, false}, Row{5000, false}}) {
        SCOPED_TRACE(row.entries);
        HMENU popup = CreatePopupMenu();
        for (UINT i = 0; i < row.entries; ++i) {
            AppendMenuA(popup, MF_STRING, kHello + i, "Item");
            SetMenuItemBitmaps(popup, i, MF_BYPOSITION, ball, ball);
        }
        qsizetype shown = 0;
        Then([&] {
            if (row.asMenu) {
                QMenu* menu = Shown<QMenu>();
                ASSERT_NE(menu, nullptr);
                shown = menu->actions().size();
            } else {
                KQtLongPopup* list = ShownLongPopup();
                ASSERT_NE(list, nullptr);
                shown = list->model()->rowCount();
            }
            PressInMenu(Qt::Key_Up);
            PressInMenu(Qt::Key_Return);
        });
        const BOOL chosen = TrackPopupMenu(popup, TPM_RETURNCMD, 10, 10, 0, owner, nullptr);
        EXPECT_EQ(static_cast<UINT>(chosen), kHello + row.entries - 1);
        EXPECT_EQ(shown, static_cast<qsizetype>(row.entries));
        loop.Wait(loop.Now());
        QCoreApplication::processEvents();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            EXPECT_EQ(qobject_cast<QMenu*>(widget), nullptr);
            EXPECT_EQ(dynamic_cast<KQtLongPopup*>(widget), nullptr);
        }
        DestroyMenu(popup);
    }
    DeleteObject(ball);
}

// A long popup reads the platform's snapshot where it is, and the platform
// frees it once the popup has answered; from its hiding on, the popup and
// its submenu read nothing of it.
TEST_F(QtDesktopTest, ALongPopupLetsGoOfItsEntriesWhenItHides) {
    auto entries = std::make_unique<std::vector<KMenuEntryView>>(kQtLongPopupEntries);
    for (std::size_t i = 0; i < entries->size(); ++i) {
        (*entries)[i].id = kHello + static_cast<UINT>(i);
        (*entries)[i].text = "Item " + std::to_string(i);
    }
    KMenuEntryView& sub = entries->front();
    sub.kind = KMenuEntryView::Kind::kPopup;
    sub.children = *entries;
    sub.children.front().kind = KMenuEntryView::Kind::kString;
    sub.children.front().children.clear();

    auto* popup = new KQtLongPopup(*entries);
    popup->PopupAt(QPoint(10, 10));
    QCoreApplication::processEvents();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->model()->rowCount(), static_cast<int>(kQtLongPopupEntries));
    Press(popup, Qt::Key_Home);
    Press(popup, Qt::Key_Right); // the long submenu opens on the first row
    QCoreApplication::processEvents();
    ASSERT_NE(popup->Submenu(), nullptr);

    popup->close();
    entries.reset();
    QCoreApplication::processEvents();
    const QAbstractItemModel* model = popup->model();
    EXPECT_TRUE(!model || model->rowCount() == 0);
    delete popup;
    QCoreApplication::processEvents();
}

// A popup stands against its point as the platform asked: from it, or with
// its right and bottom edges there.
TEST_F(QtDesktopTest, APopupStandsAgainstItsPointAsAsked) {
    HBITMAP ball =
        kgdi::CreateBitmap(KImage{2, 2, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000}});
    HMENU popup = TestPopup(ball);
    for (const UINT flags :
         {UINT{TPM_LEFTALIGN | TPM_TOPALIGN}, UINT{TPM_RIGHTALIGN | TPM_BOTTOMALIGN}}) {
        SCOPED_TRACE(flags);
        QRect shown;
        Then([&] {
            QMenu* menu = Shown<QMenu>();
            ASSERT_NE(menu, nullptr);
            shown = menu->geometry();
            PressInMenu(Qt::Key_Escape);
        });
        TrackPopupMenu(popup, flags | TPM_RETURNCMD, 300, 250, 0, owner, nullptr);
        ASSERT_FALSE(shown.isEmpty());
        const QPoint corner =
            flags & TPM_RIGHTALIGN ? shown.bottomRight() + QPoint(1, 1) : shown.topLeft();
        EXPECT_EQ(corner, QPoint(300, 250));
    }
    DestroyMenu(popup);
    DeleteObject(ball);
}

// The long popup, row by row: what a person does with the mouse and the
// keys, and what the platform is answered.
class LongPopupTest : public QtDesktopTest {
protected:
    static constexpr UINT kAlpha = 40001, kGrey = 40002, kBeta = 40003, kTwin1 = 40004,
                          kTwin2 = 40005, kZed = 40006, kItem = 50000, kFar = 60000;
    static constexpr int kSubRow = 6, kLongRow = 7;

    void SetUp() override {
        QtDesktopTest::SetUp();
        HMENU sub = CreatePopupMenu();
        AppendMenuA(sub, MF_STRING, kDeep, "&Deep");
        AppendMenuA(sub, MF_STRING | MF_GRAYED, kOff, "Off");
        HMENU far = CreatePopupMenu();
        for (UINT i = 0; i < kQtLongPopupEntries; ++i) {
            AppendMenuA(far, MF_STRING, kFar + i, "Far");
        }
        popup = CreatePopupMenu();
        AppendMenuA(popup, MF_STRING, kAlpha, "&Alpha");
        AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(popup, MF_STRING | MF_GRAYED, kGrey, "&Grey");
        AppendMenuA(popup, MF_STRING, kBeta, "&Beta\tCtrl+B");
        AppendMenuA(popup, MF_STRING, kTwin1, "&Twin");
        AppendMenuA(popup, MF_STRING, kTwin2, "&Twin");
        AppendMenuA(popup, MF_POPUP, static_cast<UINT_PTR>(sub), "&Sub");
        AppendMenuA(popup, MF_POPUP, static_cast<UINT_PTR>(far), "&Long");
        while (static_cast<std::size_t>(GetMenuItemCount(popup)) < kQtLongPopupEntries + 8) {
            AppendMenuA(popup, MF_STRING, kItem + GetMenuItemCount(popup), "Item");
        }
        AppendMenuA(popup, MF_STRING, kZed, "&Zed");
        SetMenuDefaultItem(popup, kZed, FALSE);
    }

    void TearDown() override {
        DestroyMenu(popup);
        QtDesktopTest::TearDown();
    }

    // The answer to the person's doing with the popup shown. A popup still
    // open a while later is taken away, and that is a failure of its own.
    UINT Track(std::function<void(KQtLongPopup&)> person) {
        const UINT chosen = TrackGuarded(popup, [&] {
            KQtLongPopup* shown = ShownLongPopup();
            ASSERT_NE(shown, nullptr);
            person(*shown);
        });
        EXPECT_EQ(ShownLongPopup(), nullptr);
        return chosen;
    }

    // Tracks `menu` with `person` acting once it is shown; a popup that
    // has not closed three seconds after is taken away and fails the case.
    UINT TrackGuarded(HMENU menu, const std::function<void()>& person) {
        bool stuck = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            stuck = true;
            Quit();
        });
        Then([&] {
            person();
            guard.start(3000);
        });
        const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, owner, nullptr);
        guard.stop();
        EXPECT_FALSE(stuck) << "the popup did not close";
        loop.Wait(loop.Now());
        QCoreApplication::processEvents();
        return static_cast<UINT>(chosen);
    }

    // The program ends while its loop waits: the quit is seen once the
    // loop looks at its queue again.
    void Quit() {
        PostQuitMessage(0);
        loop.Wake();
    }

    HMENU popup;
};

void Key(int key, const QString& text = QString()) {
    Press(QApplication::activePopupWidget(), key, text);
}

void Mouse(QWidget* target, QEvent::Type type, QPoint at) {
    ASSERT_NE(target, nullptr);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

QPoint RowCentre(KQtLongPopup& popup, int row) {
    return popup.visualRect(popup.model()->index(row, 0)).center();
}

void ClickRow(KQtLongPopup& popup, int row) {
    Mouse(popup.viewport(), QEvent::MouseButtonPress, RowCentre(popup, row));
    Mouse(popup.viewport(), QEvent::MouseButtonRelease, RowCentre(popup, row));
}

// A press far from every popup, given to the popup that holds the pointer.
void PressOutside() {
    QWidget* top = QApplication::activePopupWidget();
    ASSERT_NE(top, nullptr);
    Mouse(top, QEvent::MouseButtonPress, top->mapFromGlobal(QPoint(700, 500)));
}

TEST_F(LongPopupTest, AnswersWhatThePersonChoosesWithTheMouseAndTheKeys) {
    using P = KQtLongPopup;
    constexpr UINT kOnTheRow = 0xFFFFFFFF; // the filler entry the person ended on
    struct Row {
        const char* what;
        std::function<void(P&)> person;
        UINT chosen;
    };
    const Row rows[] = {
        {"click on an entry", [](P& p) { ClickRow(p, 3); }, kBeta},
        {"click on a disabled entry, then Escape",
         [](P& p) {
             ClickRow(p, 2);
             Key(Qt::Key_Escape);
         },
         0},
        {"the opening click's release, then Escape",
         [](P& p) {
             Mouse(p.viewport(), QEvent::MouseButtonRelease, RowCentre(p, 0));
             Key(Qt::Key_Escape);
         },
         0},
        {"hover, then Return",
         [](P& p) {
             Mouse(p.viewport(), QEvent::MouseMove, RowCentre(p, 3));
             Key(Qt::Key_Return);
         },
         kBeta},
        {"Down past the separator and the disabled entry",
         [](P&) {
             Key(Qt::Key_Down);
             Key(Qt::Key_Down);
             Key(Qt::Key_Enter);
         },
         kBeta},
        {"Up from none is the last", [](P&) { Key(Qt::Key_Up), Key(Qt::Key_Space); }, kZed},
        {"Up past the disabled entry and the separator",
         [](P&) { Key(Qt::Key_Down), Key(Qt::Key_Down), Key(Qt::Key_Up), Key(Qt::Key_Return); },
         kAlpha},
        {"End, Home", [](P&) { Key(Qt::Key_End), Key(Qt::Key_Home), Key(Qt::Key_Return); }, kAlpha},
        {"PageDown twice, PageUp",
         [](P& p) {
             Key(Qt::Key_Home), Key(Qt::Key_PageDown), Key(Qt::Key_PageDown);
             Key(Qt::Key_PageUp);
             EXPECT_GT(p.CurrentRow(), kLongRow);
             Key(Qt::Key_Return);
         },
         kOnTheRow},
        {"a mnemonic of its own chooses", [](P&) { Key(Qt::Key_B, "b"); }, kBeta},
        {"a disabled entry's mnemonic is passed over",
         [](P&) { Key(Qt::Key_G, "g"), Key(Qt::Key_Escape); }, 0},
        {"a shared mnemonic goes from one to the next",
         [](P&) { Key(Qt::Key_T, "t"), Key(Qt::Key_T, "T"), Key(Qt::Key_Return); }, kTwin2},
        {"Escape", [](P&) { Key(Qt::Key_Escape); }, 0},
        {"a press outside", [](P&) { PressOutside(); }, 0},
        {"Right opens a submenu on its first entry",
         [](P&) {
             Key(Qt::Key_S, "s");
             ASSERT_NE(qobject_cast<QMenu*>(QApplication::activePopupWidget()), nullptr);
             Key(Qt::Key_Return);
         },
         kDeep},
        {"a click opens a submenu",
         [](P& p) {
             ClickRow(p, kSubRow);
             Key(Qt::Key_Down), Key(Qt::Key_Return);
         },
         kDeep},
        {"Left closes a submenu",
         [](P& p) {
             Key(Qt::Key_End), Key(Qt::Key_S, "s"), Key(Qt::Key_Left);
             EXPECT_EQ(QApplication::activePopupWidget(), &p);
             Key(Qt::Key_Up), Key(Qt::Key_Return);
         },
         kTwin2},
        {"a press outside a submenu dismisses both",
         [](P&) { Key(Qt::Key_S, "s"), PressOutside(); }, 0},
        {"a long submenu is a long popup",
         [](P& p) {
             Key(Qt::Key_Down), Key(Qt::Key_L, "l");
             auto* sub = dynamic_cast<P*>(QApplication::activePopupWidget());
             ASSERT_NE(sub, nullptr);
             EXPECT_EQ(p.Submenu(), sub);
             Key(Qt::Key_Down), Key(Qt::Key_Right), Key(Qt::Key_Return);
         },
         kFar + 1},
        {"Escape closes a long submenu alone",
         [](P& p) {
             Key(Qt::Key_L, "l"), Key(Qt::Key_Escape);
             EXPECT_EQ(QApplication::activePopupWidget(), &p);
             Key(Qt::Key_Down), Key(Qt::Key_Return);
         },
         kItem + kLongRow + 1},
        {"a press on the popup under a submenu goes to it",
         [](P& p) {
             Key(Qt::Key_L, "l");
             auto* sub = dynamic_cast<P*>(QApplication::activePopupWidget());
             ASSERT_NE(sub, nullptr);
             const QPoint alpha = p.viewport()->mapToGlobal(RowCentre(p, 0));
             Mouse(sub, QEvent::MouseButtonPress, sub->mapFromGlobal(alpha));
             EXPECT_EQ(QApplication::activePopupWidget(), &p);
             Mouse(p.viewport(), QEvent::MouseButtonRelease, RowCentre(p, 0));
         },
         kAlpha},
        {"the program ends while it is shown", [this](P&) { Quit(); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int current = -1;
        const UINT chosen = Track([&](P& p) {
            row.person(p);
            current = p.CurrentRow();
        });
        EXPECT_EQ(chosen,
                  row.chosen == kOnTheRow ? kItem + static_cast<UINT>(current) : row.chosen);
        MSG quit;
        PeekMessageA(&quit, HWND(), WM_QUIT, WM_QUIT, PM_REMOVE);
    }
}

// A QMenu's submenu of thousands of entries is a long popup too, opened
// from the menu as its submenu would be, and closed back to it.
TEST_F(LongPopupTest, ALongSubmenuOfAMenuIsALongPopup) {
    HMENU far = CreatePopupMenu();
    for (UINT i = 0; i < kQtLongPopupEntries; ++i) {
        AppendMenuA(far, MF_STRING, kFar + i, "Far");
    }
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kAlpha, "&Alpha");
    AppendMenuA(menu, MF_POPUP, static_cast<UINT_PTR>(far), "&Long");
    AppendMenuA(menu, MF_STRING, kZed, "&Zed");
    auto sub = [] {
        QCoreApplication::processEvents(); // it opens once the menu has shown its submenu
        return dynamic_cast<KQtLongPopup*>(QApplication::activePopupWidget());
    };
    struct Row {
        const char* what;
        std::function<void()> person;
        UINT chosen;
    };
    const Row rows[] = {
        {"chosen in the long submenu",
         [&] {
             Key(Qt::Key_Down), Key(Qt::Key_Down), Key(Qt::Key_Right);
             ASSERT_NE(sub(), nullptr);
             Key(Qt::Key_Down), Key(Qt::Key_Return);
         },
         kFar + 1},
        {"Escape goes back to the menu",
         [&] {
             Key(Qt::Key_Down), Key(Qt::Key_Down), Key(Qt::Key_Right);
             ASSERT_NE(sub(), nullptr);
             Key(Qt::Key_Escape);
             EXPECT_NE(qobject_cast<QMenu*>(QApplication::activePopupWidget()), nullptr);
             Key(Qt::Key_Down), Key(Qt::Key_Return);
         },
         kZed},
        {"a press outside both",
         [&] {
             Key(Qt::Key_Down), Key(Qt::Key_Down), Key(Qt::Key_Right);
             ASSERT_NE(sub(), nullptr);
             PressOutside();
         },
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const UINT chosen = TrackGuarded(menu, [&] {
            ASSERT_NE(Shown<QMenu>(), nullptr);
            row.person();
        });
        EXPECT_EQ(chosen, row.chosen);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    DestroyMenu(menu);
}

// Accessibility reads the popup as a list of the entries' texts as a person
// reads them, and follows the current row.
TEST_F(LongPopupTest, IsAListNamedByItsEntriesWithTheFocusOnItsRow) {
    QStringList names;
    QString role, focused;
    int current = -1, rowsInSight = 0;
    Track([&](KQtLongPopup& p) {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&p);
        ASSERT_NE(list, nullptr);
        role = list->role() == QAccessible::List ? "list" : "other";
        QAccessibleTableInterface* table = list->tableInterface();
        ASSERT_NE(table, nullptr);
        for (int row : {0, 2, 3, kSubRow}) {
            names << table->cellAt(row, 0)->text(QAccessible::Name);
        }
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        current = p.CurrentRow();
        focused = QApplication::focusWidget() == &p ? "popup" : "elsewhere";
        rowsInSight = p.height() / std::max(1, p.visualRect(p.model()->index(0, 0)).height());
        Key(Qt::Key_Escape);
    });
    EXPECT_EQ(role, "list");
    EXPECT_EQ(names, (QStringList{"Alpha", "Grey", "Beta", "Sub"}));
    EXPECT_EQ(current, 3);
    EXPECT_EQ(focused, "popup");
    EXPECT_GT(rowsInSight, 10); // on the screen, no taller than it, not a sliver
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
        Qt::WindowFlags flags;
        Then([&] {
            QMessageBox* box = Shown<QMessageBox>();
            ASSERT_NE(box, nullptr);
            flags = box->windowFlags();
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
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    }
}

// A box's text is the item's data, whatever it holds: what looks like markup
// is shown, and heard, character for character.
TEST_F(QtDesktopTest, AMessageBoxShowsItsTextAsItStands) {
    const char* const texts[] = {
        "<b>x</b> & y",
        "<p>Backup done</p>",
        "a &lt; b<br>c",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::vector<std::string> heard;
        Then([&] {
            QMessageBox* box = Shown<QMessageBox>();
            ASSERT_NE(box, nullptr);
            for (QLabel* label : box->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(label);
                    heard.push_back(shown->text(QAccessible::Name).toStdString());
                }
            }
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(MessageBoxA(owner, text, "Kestro", MB_OK), IDOK);
        EXPECT_EQ(heard, std::vector<std::string>{text});
    }
}

// fc-match's family and foundry for `face`: the face every program on this
// desktop draws when it asks for that one.
std::pair<QString, QString> DesktopMatch(const char* face) {
    const std::string command =
        std::string("fc-match -f '%{family[0]}\\t%{foundry}' '") + face + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            out += buffer;
        }
        ::pclose(pipe);
    }
    const QStringList parts = QString::fromStdString(out).split(QLatin1Char('\t'));
    return {parts.value(0), parts.value(1)};
}

// The font dialog opens on the face the program asks for, at its size; where
// the face is not installed, on the one the desktop stands in for it (from
// the same foundry, where the list holds the family from more than one),
// never on the list's first or the desktop's own face.
TEST_F(QtDesktopTest, TheFontDialogOpensOnTheFaceTheDesktopDrawsForTheOneAskedFor) {
    for (const char* face : {"Times New Roman", "Courier New", "Arial", "DejaVu Sans"}) {
        SCOPED_TRACE(face);
        const auto [family, foundry] = DesktopMatch(face);
        ASSERT_FALSE(family.isEmpty()) << "no fc-match (scripts/bootstrap installs fontconfig)";
        QString listed;
        double points = 0;
        Then([&] {
            QFontDialog* dialog = Shown<QFontDialog>();
            ASSERT_NE(dialog, nullptr);
            listed = dialog->findChild<QListView*>()->currentIndex().data().toString();
            points = dialog->currentFont().pointSizeF();
            Press(dialog, Qt::Key_Escape);
        });
        LOGFONTA lf{};
        lf.lfHeight = -MulDiv(12, desktop.LogPixelsY(), 72);
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
        CHOOSEFONTA cf{};
        cf.lStructSize = sizeof cf;
        cf.lpLogFont = &lf;
        cf.Flags = CF_EFFECTS | CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
        EXPECT_FALSE(ChooseFontA(&cf));
        const QString withFoundry = family + " [" + foundry + "]";
        EXPECT_TRUE(listed == family || listed == withFoundry)
            << listed.toStdString() << ", where fc-match gives " << withFoundry.toStdString();
        EXPECT_NEAR(points, 12, 0.5);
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
    Qt::WindowFlags flags;
    Then([&] {
        QDialog* dialog = Shown<QDialog>();
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        flags = dialog->windowFlags();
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
    // The template asks for no minimise or maximise box, so the title bar has neither.
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(path, "/home/menu.dat");
    EXPECT_TRUE(okIsDefault);
    EXPECT_EQ(minutesShown, "12");
    EXPECT_EQ(g_minutesOnOk, "12");
    // Each key is one change of the box, however long its text.
    EXPECT_EQ(g_minutesChanges, 2);
}

// Puts the focus in the minutes box, which is not the first tab stop.
INT_PTR CALLBACK FocusMinutesProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        OptionsProc(dlg, message, wParam, lParam);
        SetFocus(GetDlgItem(dlg, kMinutes));
        return FALSE;
    }
    return OptionsProc(dlg, message, wParam, lParam);
}

// The dialog opens with the focus where the platform put it, which the
// desktop is told and never asks for.
TEST_F(QtDesktopTest, ADialogOpensWithTheFocusThePlatformGave) {
    const HINSTANCE instance = kres::RegisterModule(kModule);
    QString focused;
    Then([&] {
        QDialog* dialog = Shown<QDialog>();
        ASSERT_NE(dialog, nullptr);
        const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 2);
        focused = dialog->focusWidget() == edits[1] ? "minutes" : "elsewhere";
        Press(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(DialogBoxParamA(instance, MAKEINTRESOURCEA(134), owner, FocusMinutesProc, 0),
              IDCANCEL);
    EXPECT_EQ(focused, "minutes");
}

constexpr UINT_PTR kSoon = 1;

// Whether the dialog was on the screen when the timer came.
bool g_shownWhenDue = false;

// Sets a timer once the dialog runs, and ends the dialog when it comes.
INT_PTR CALLBACK TimerProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetTimer(dlg, kSoon, 50, nullptr);
    } else if (message == WM_TIMER && wParam == kSoon) {
        KillTimer(dlg, kSoon);
        g_shownWhenDue = Shown<QDialog>() != nullptr;
        EndDialog(dlg, IDRETRY);
        return TRUE;
    }
    return OptionsProc(dlg, message, wParam, lParam);
}

// The platform's timers come due on the desktop's real clock while a dialog
// is shown, as the reload timer does under Options: the dialog's loop waits
// through the desktop's loop, up to the timer's deadline. (The headless
// desktop's virtual clock shows the rest: the program's reloads under each
// dialog.)
TEST_F(QtDesktopTest, ATimerComesDueOnTheRealClockWhileADialogIsShown) {
    const HINSTANCE instance = kres::RegisterModule(kModule);
    g_shownWhenDue = false;
    // Should the timer never come, the person gives up on the dialog.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { Press(Shown<QDialog>(), Qt::Key_Escape); });
    Then([&] { giveUp.start(20000); });
    EXPECT_EQ(DialogBoxParamA(instance, MAKEINTRESOURCEA(134), owner, TimerProc, 0), IDRETRY);
    EXPECT_TRUE(g_shownWhenDue);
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

// A picture of two colours, as the ball pictures are, drawn into a menu's
// larger icon place at scale factors 1 to 3: it keeps its own size (blown up
// whole by the factor) and holds those colours only, with nothing smoothed
// and nothing stretched to fill the place.
TEST_F(QtDesktopTest, PicturesAreDrawnPixelForPixelAtEveryScaleFactor) {
    const std::uint32_t red = 0xFFFF0000;
    const std::uint32_t white = 0xFFFFFFFF;
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            pixels.push_back((x + y) % 2 ? red : white);
        }
    }
    const HBITMAP ball = kgdi::CreateBitmap(KImage{12, 12, pixels});
    ASSERT_TRUE(ball);
    const QIcon icon = KQtBitmapIcon(ball);
    for (int scale : {1, 2, 3}) {
        QImage drawn(QSize(16, 16) * scale, QImage::Format_ARGB32);
        drawn.setDevicePixelRatio(scale);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            icon.paint(&painter, QRect(0, 0, 16, 16));
        }
        int reds = 0;
        int whites = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb rgb = drawn.pixel(x, y);
                ASSERT_TRUE(rgb == red || rgb == white || qAlpha(rgb) == 0)
                    << "scale " << scale << " at " << x << "," << y << ": " << std::hex << rgb;
                reds += rgb == red;
                whites += rgb == white;
            }
        }
        EXPECT_EQ(reds, 72 * scale * scale) << scale;
        EXPECT_EQ(whites, 72 * scale * scale) << scale;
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

// Offscreen there is no notification area: the icon is refused, and the
// person who started the program hears why on standard error, in the words
// the program has always used.
TEST_F(QtDesktopTest, AnIconWithNoAreaToGoToIsRefusedAndSaysSo) {
    if (KQtNotificationArea().HasWatcher()) {
        GTEST_SKIP() << "a panel on this session bus takes the icon";
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(desktop.IconAdded(KIconView{owner, 1, HICON(), "Kestro"}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestro: the desktop has no notification area to put the icon in\n");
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
