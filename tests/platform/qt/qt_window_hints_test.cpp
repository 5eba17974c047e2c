// The Qt desktop's windows as a window manager reads them, on an X server of
// the test's own, opened as the program opens it (KStartDesktop) with the
// program's own resources: which window a box or a dialog stands over (the
// transient-for hint), that it stays a dialog and modal where it was, and
// that every window says it is Kestro's, by its class and the program's icon.
#include "x_display.h"

#include <QApplication>
#include <QBuffer>
#include <QColorDialog>
#include <QDialog>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include "platform/desktop/desktop.h"
#include "platform/winapi.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The font configuration library keeps caches it never frees; under the
// leak checker they are its, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// A second client of the server, reading windows as a window manager does.
class WindowReader {
public:
    WindowReader() : m_c(xcb_connect(nullptr, nullptr)) {}
    ~WindowReader() { xcb_disconnect(m_c); }
    WindowReader(const WindowReader&) = delete;
    WindowReader& operator=(const WindowReader&) = delete;

    bool Mapped(xcb_window_t window) const {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr);
        const bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return mapped;
    }

    // The property's 32-bit items; nullopt when the window has none.
    std::optional<std::vector<std::uint32_t>> Items(xcb_window_t window, const char* name) const {
        const std::optional<std::string> bytes = Bytes(window, name, 32);
        if (!bytes) {
            return std::nullopt;
        }
        std::vector<std::uint32_t> items(bytes->size() / 4);
        std::memcpy(items.data(), bytes->data(), items.size() * 4);
        return items;
    }

    // The names of the atoms a property holds (a window's kinds, its states).
    std::vector<std::string> AtomNames(xcb_window_t window, const char* name) const {
        std::vector<std::string> names;
        for (const std::uint32_t atom :
             Items(window, name).value_or(std::vector<std::uint32_t>{})) {
            xcb_get_atom_name_reply_t* reply =
                xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, atom), nullptr);
            if (reply) {
                names.emplace_back(xcb_get_atom_name_name(reply),
                                   static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
                std::free(reply);
            }
        }
        return names;
    }

    std::optional<std::string> Bytes(xcb_window_t window, const char* name, int format = 8) const {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_c,
            xcb_get_property(m_c, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 22),
            nullptr);
        std::optional<std::string> value;
        if (reply && reply->type != XCB_ATOM_NONE && reply->format == format) {
            // The length in bytes, whatever the format.
            value.emplace(static_cast<const char*>(xcb_get_property_value(reply)),
                          static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        }
        std::free(reply);
        return value;
    }

private:
    xcb_atom_t Atom(const char* name) const {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    xcb_connection_t* m_c;
};

// What a window manager learns of a window once it is mapped.
struct Hints {
    std::optional<std::uint32_t> transientFor;
    std::vector<std::string> kinds;  // _NET_WM_WINDOW_TYPE
    std::vector<std::string> states; // _NET_WM_STATE
    std::string wmClass;
    std::vector<std::uint32_t> icon; // _NET_WM_ICON
};

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void Press(QWidget* target, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &up);
}

// A shown top-level widget for which `which` holds, or nullptr.
QWidget* ShownWhere(const std::function<bool(QWidget&)>& which) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && which(*w)) {
            return w;
        }
    }
    return nullptr;
}

QWidget* ShownBox() {
    return ShownWhere([](QWidget& w) { return qobject_cast<QMessageBox*>(&w) != nullptr; });
}

// A dialog of the platform's templates: a QDialog of no kind of Qt's own.
QWidget* ShownTemplateDialog() {
    return ShownWhere([](QWidget& w) { return w.metaObject() == &QDialog::staticMetaObject; });
}

QWidget* ShownColourDialog() {
    return ShownWhere([](QWidget& w) { return qobject_cast<QColorDialog*>(&w) != nullptr; });
}

INT_PTR CALLBACK EndOnButton(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dlg, LOWORD(wParam));
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

constexpr UINT kShowBox = WM_APP + 1;

// Shows a box over itself once it runs, and ends with the box.
INT_PTR CALLBACK BoxOverItself(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        PostMessageA(dlg, kShowBox, 0, 0);
    } else if (message == kShowBox) {
        MessageBoxA(dlg, "Over the dialog", "Kestro", MB_OK);
        EndDialog(dlg, IDOK);
        return TRUE;
    }
    return EndOnButton(dlg, message, wParam, lParam);
}

class QtWindowHintsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (qApp) {
            return;
        }
        if (!StartXDisplay()) {
            GTEST_SKIP() << "no X server to start (scripts/bootstrap installs xvfb)";
        }
        // As the program is started: its name, and no other argument.
        static int argc = 1;
        static char name[] = "kestro";
        static char* argv[] = {name, nullptr};
        std::string reason;
        ASSERT_TRUE(KStartDesktop(argc, argv, std::chrono::seconds(0), reason)) << reason;
    }
    static void TearDownTestSuite() {
        KEndDesktop();
        StopXDisplay();
    }

    void SetUp() override {
        if (!qApp) {
            GTEST_SKIP() << "no X server";
        }
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "QtWindowHintsTestOwner";
        RegisterClassA(&wc);
        // The program's frame is hidden, and owns its boxes and dialogs.
        owner = CreateWindowExA(0, "QtWindowHintsTestOwner", "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                                HWND(), HMENU(), HINSTANCE(), nullptr);
        ASSERT_TRUE(owner);
    }
    void TearDown() override {
        if (owner) {
            DestroyWindow(owner);
        }
    }

    // Once `find` gives a window, and it is on the screen, `look` reads it
    // and Escape ends it. Should none show within a few seconds, every
    // window is told Escape, and the case fails.
    static void WhenShown(const std::function<QWidget*()>& find,
                          const std::function<void(QWidget&)>& look) {
        auto* poll = new QTimer(qApp);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        QObject::connect(poll, &QTimer::timeout, [=] {
            QWidget* shown = find();
            if (shown && Reader().Mapped(static_cast<xcb_window_t>(shown->winId()))) {
                poll->stop();
                poll->deleteLater();
                look(*shown);
                Press(shown, Qt::Key_Escape);
            } else if (std::chrono::steady_clock::now() > deadline) {
                poll->stop();
                poll->deleteLater();
                ADD_FAILURE() << "the window never showed";
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (w->isVisible()) {
                        Press(w, Qt::Key_Escape);
                    }
                }
            }
        });
        poll->start(10);
    }

    static Hints Read(const QWidget& window) {
        const auto id = static_cast<xcb_window_t>(window.winId());
        Hints hints;
        if (const auto over = Reader().Items(id, "WM_TRANSIENT_FOR"); over && !over->empty()) {
            hints.transientFor = over->front();
        }
        hints.kinds = Reader().AtomNames(id, "_NET_WM_WINDOW_TYPE");
        hints.states = Reader().AtomNames(id, "_NET_WM_STATE");
        hints.wmClass = Reader().Bytes(id, "WM_CLASS").value_or("");
        hints.icon = Reader().Items(id, "_NET_WM_ICON").value_or(std::vector<std::uint32_t>{});
        return hints;
    }

    static WindowReader& Reader() {
        static WindowReader reader;
        return reader;
    }

    HWND owner;
};

// Each of them stands over no window (the program's frame owns them, and it
// is never shown), and is a dialog to the window manager as before: modal
// where it was.
TEST_F(QtWindowHintsTest, ABoxOrDialogWithNoOwnerOnTheScreenStandsOverNoWindow) {
    struct Row {
        const char* what;
        std::function<QWidget*()> find;
        std::function<void(HWND)> show;
        bool modal;
    };
    const Row rows[] = {
        {"a message box", ShownBox,
         [](HWND o) { MessageBoxA(o, "Have a nice day", "Kestro", MB_OK); }, true},
        {"the About box", ShownTemplateDialog,
         [](HWND o) {
             DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUTBOX), o,
                             EndOnButton, 0);
         },
         false},
        {"the colour dialog", ShownColourDialog,
         [](HWND o) {
             COLORREF custom[16] = {};
             CHOOSECOLORA cc{};
             cc.lStructSize = sizeof cc;
             cc.hwndOwner = o;
             cc.lpCustColors = custom;
             ChooseColorA(&cc);
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Hints hints;
        WhenShown(row.find, [&](QWidget& w) { hints = Read(w); });
        row.show(owner);
        EXPECT_FALSE(hints.transientFor) << "stands over window " << *hints.transientFor;
        ASSERT_FALSE(hints.kinds.empty());
        EXPECT_EQ(hints.kinds.front(), "_NET_WM_WINDOW_TYPE_DIALOG");
        EXPECT_EQ(Has(hints.states, "_NET_WM_STATE_MODAL"), row.modal);
    }
}

// A box over a dialog that is on the screen stands over that dialog.
TEST_F(QtWindowHintsTest, ABoxOverAShownDialogStandsOverIt) {
    std::uint32_t dialog = 0;
    Hints box;
    WhenShown(ShownBox, [&](QWidget& w) {
        if (QWidget* under = ShownTemplateDialog()) {
            dialog = static_cast<std::uint32_t>(under->winId());
        }
        box = Read(w);
    });
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUTBOX), owner,
                              BoxOverItself, 0),
              IDOK);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(box.transientFor, dialog);
}

// The program's icon as its resource file holds it: each picture's width,
// height and pixels, as _NET_WM_ICON lists them.
std::vector<std::vector<std::uint32_t>> ProgramIconPictures() {
    QFile file(QStringLiteral(KESTRO_PROGRAM_ICON));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << KESTRO_PROGRAM_ICON;
    QByteArray bytes = file.readAll();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "ICO");
    std::vector<std::vector<std::uint32_t>> pictures;
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i) {
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        std::vector<std::uint32_t> picture{static_cast<std::uint32_t>(image.width()),
                                           static_cast<std::uint32_t>(image.height())};
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            picture.insert(picture.end(), row, row + image.width());
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// Title bars and task managers show whose a window is by its class (the
// program's name, which the desktop entry's name matches) and its icon: the
// program's own, every picture of it.
TEST_F(QtWindowHintsTest, EveryWindowSaysItIsKestrosByItsClassAndTheProgramsIcon) {
    Hints hints;
    WhenShown(ShownBox, [&](QWidget& w) { hints = Read(w); });
    MessageBoxA(owner, "Have a nice day", "Kestro", MB_OK);
    EXPECT_EQ(hints.wmClass, std::string("kestro\0Kestro\0", 14));
    const auto pictures = ProgramIconPictures();
    ASSERT_FALSE(pictures.empty());
    for (const auto& picture : pictures) {
        SCOPED_TRACE(std::to_string(picture[0]) + "x" + std::to_string(picture[1]));
        const bool among = std::search(hints.icon.begin(), hints.icon.end(), picture.begin(),
                                       picture.end()) != hints.icon.end();
        EXPECT_TRUE(among) << "not among the window's " << hints.icon.size() << " icon words";
    }
}

} // namespace
