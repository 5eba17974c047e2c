// The platform's fundamental types: integers of fixed width, the typed
// 32-bit handles, and the records that most calls share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using COLORREF = DWORD;
using LANGID = WORD;
using LPSTR = char*;
using LPCSTR = const char*;
using LPTSTR = char*;
using LPCTSTR = const char*;
using TCHAR = char;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using PBYTE = BYTE*;

// A COM-style result: 0 and above succeed.
using HRESULT = LONG;
#define S_OK 0L
#define E_FAIL static_cast<HRESULT>(0x80004005L)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057L)
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// The room a path is given in the platform's fixed buffers, its NUL included.
#define MAX_PATH 260

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define CALLBACK
#define WINAPI
#define APIENTRY

// A handle is an opaque 32-bit number into one of the platform's typed handle
// tables; a handle of one kind never converts to another. The value 0 is the
// null handle. A C-style cast to UINT_PTR gives the number, which is how a
// popup's handle travels in the id argument of InsertMenuA.
template <class Tag> class KHandle {
public:
    constexpr KHandle() = default;
    // Lets nullptr be passed or compared wherever a handle is expected; the number stays 0.
    constexpr KHandle(std::nullptr_t) {}

    // Turning a number into a handle has to be spelled out, so an integer variable can't slip in
    // as a handle by accident. The number is not checked against any table.
    static constexpr KHandle FromValue(std::uint32_t value) {
        KHandle h;
        h.m_value = value;
        return h;
    }
    constexpr std::uint32_t Value() const { return m_value; }

    // Explicit, so a handle works in a condition but can't turn into an integer through bool,
    // which would let handles of different kinds be compared or added.
    explicit constexpr operator bool() const { return m_value != 0; }
    explicit constexpr operator UINT_PTR() const { return m_value; }
    // Takes two handles of the same tag and compares their numbers; != follows from it.
    friend constexpr bool operator==(KHandle, KHandle) = default;

private:
    std::uint32_t m_value = 0;
};

// Lets a handle of any kind be the key of an unordered container, as the static control's icon
// table needs. Equal handles have equal numbers, so they hash alike.
template <class Tag> struct std::hash<KHandle<Tag>> {
    std::size_t operator()(KHandle<Tag> h) const noexcept { return h.Value(); }
};

using HWND = KHandle<struct KHwndTag>;
using HMENU = KHandle<struct KHmenuTag>;
using HICON = KHandle<struct KHiconTag>;
using HCURSOR = HICON;
using HBITMAP = KHandle<struct KHbitmapTag>;
using HBRUSH = KHandle<struct KHbrushTag>;
using HFONT = KHandle<struct KHfontTag>;
using HGDIOBJ = KHandle<struct KHgdiobjTag>;
using HDC = KHandle<struct KHdcTag>;
using HKEY = KHandle<struct KHkeyTag>;
using HINSTANCE = KHandle<struct KHinstanceTag>;
using HMODULE = HINSTANCE;
using HRSRC = KHandle<struct KHrsrcTag>;
using HGLOBAL = KHandle<struct KHglobalTag>;
using HLOCAL = void*;
// A handle of the kernel (a process, a thread); none is handed out here.
using HANDLE = KHandle<struct KHandleTag>;
using PHKEY = HKEY*;

// A resource is named by a string or by a 16-bit number carried in the
// pointer, as the platform does it.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEA(i)
// Tests that nothing is set above the low 16 bits: 101 passes, while an ordinary string's address
// does not. A null pointer passes too, so test for null first where it has a meaning of its own.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

// The unsigned cast comes before the mask, so a negative value is cut by its bits: -1 gives
// 0xFFFF. For 0x00120034 this gives 0x0034 and HIWORD gives 0x0012.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
// The low half comes first. Each half is cut to 16 bits before they are joined, so a negative low
// half can't spill into the high one: MAKELONG(-1, 2) is 0x0002FFFF. A high half of 0x8000 or more
// makes the result negative.
#define MAKELONG(a, b)                                                                             \
    (static_cast<LONG>(static_cast<DWORD>(static_cast<WORD>(a)) |                                  \
                       (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
// The step through DWORD stops sign extension where WPARAM has 64 bits: a high half of 0x8000 with
// a low half of 0 gives 0x80000000, not a value with its upper 32 bits all set. MAKELPARAM does
// the same.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
// The primary language takes the low 10 bits and the sublanguage the bits above: MAKELANGID(0x09,
// 0x01) is 0x0400 | 0x09, or 0x0409.
#define MAKELANGID(p, s) (static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
// Red is the lowest byte, so RGB(0x11, 0x22, 0x33) is 0x00332211, the reverse of the usual web
// order. Each part is cut to 8 bits, so 256 becomes 0.
#define RGB(r, g, b)                                                                               \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))

// Who may use what is made: not looked at here, where the file system's
// modes decide.
struct SECURITY_ATTRIBUTES {
    DWORD nLength = 0;
    LPVOID lpSecurityDescriptor = nullptr;
    BOOL bInheritHandle = FALSE;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct POINT {
    LONG x = 0;
    LONG y = 0;
};
using LPPOINT = POINT*;

// By the Windows convention right and bottom lie just outside the area, so the width is right -
// left with no 1 added.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct MSG {
    // Needs no initialiser, as a KHandle starts out null; the same goes for the handles in the
    // records below.
    HWND hwnd;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};
using LPMSG = MSG*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Height comes before width and y before x, as in the Windows record, so values given by position
// must follow that order.
struct CREATESTRUCTA {
    LPVOID lpCreateParams = nullptr;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    // Signed, unlike the DWORD that window creation takes: a WS_POPUP style reads as negative
    // here, so cast it to DWORD before testing bits.
    LONG style = 0;
    // May be null or carry a resource number instead of text, so check both before reading it as a
    // string.
    LPCSTR lpszName = nullptr;
    LPCSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};
using CREATESTRUCT = CREATESTRUCTA;
using LPCREATESTRUCTA = CREATESTRUCTA*;
using LPCREATESTRUCT = CREATESTRUCTA*;

// Window messages, at their documented numbers.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_SHOWWINDOW 0x0018
#define WM_SETFONT 0x0030
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
// wParam holds the timer's id and lParam its callback, which is 0 for a timer set without one.
#define WM_TIMER 0x0113
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// Numbers from here up to 0x7FFF belong to each window class, so the same number can mean
// different things to different classes.
#define WM_USER 0x0400
// An application's own messages run from here to 0xBFFF, just below the range that
// RegisterWindowMessageA hands out.
#define WM_APP 0x8000
