// Window classes and the atoms that name them: registered once by name,
// found by name or atom, and refused while a window of theirs lives.
#include "platform/no_destructor.h"
#include "platform/winapi/ascii.h"
#include "platform/winapi/internal/kuser.h"
#include "platform/winapi/internal/window_table.h"
#include "platform/winapi/user.h"

#include <algorithm>
#include <memory>

using namespace kwindow;

namespace {

std::vector<std::unique_ptr<KWindowClass>>& Classes() {
    static KNoDestructor<std::vector<std::unique_ptr<KWindowClass>>> classes;
    return *classes;
}

std::vector<std::string>& Atoms() {
    static KNoDestructor<std::vector<std::string>> atoms;
    return *atoms;
}

} // namespace

namespace kwindow {

KWindowClass* FindClass(LPCSTR name) {
    if (!name) {
        return nullptr;
    }
    for (auto& c : Classes()) {
        if (IS_INTRESOURCE(name) ? c->atom == LOWORD(reinterpret_cast<ULONG_PTR>(name))
                                 : KAsciiSameNoCase(c->name, name)) {
            return c.get();
        }
    }
    return nullptr;
}

} // namespace kwindow

ATOM KAtomFor(const char* name) {
    auto& atoms = Atoms();
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (KAsciiSameNoCase(atoms[i], name)) {
            return static_cast<ATOM>(0xC000 + i);
        }
    }
    if (atoms.size() >= 0x4000) {
        return 0;
    }
    atoms.emplace_back(name);
    return static_cast<ATOM>(0xC000 + atoms.size() - 1);
}

ATOM RegisterClassA(const WNDCLASSA* lpWndClass) {
    if (!lpWndClass || !lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc ||
        lpWndClass->cbClsExtra < 0 || lpWndClass->cbWndExtra < 0 ||
        lpWndClass->cbWndExtra > 40000 || IS_INTRESOURCE(lpWndClass->lpszClassName) ||
        !*lpWndClass->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (FindClass(lpWndClass->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    const ATOM atom = KAtomFor(lpWndClass->lpszClassName);
    if (!atom) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto c = std::make_unique<KWindowClass>();
    c->name = lpWndClass->lpszClassName;
    c->atom = atom;
    c->wc = *lpWndClass;
    c->wc.lpszClassName = nullptr;
    c->wc.lpszMenuName = nullptr; // the caller's pointer may not outlive the call
    Classes().push_back(std::move(c));
    return atom;
}

BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE) {
    KWindowClass* c = FindClass(lpClassName);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    bool inUse = false;
    Windows().table.ForEach([&](HWND, KWindow& w) { inUse = inUse || w.classAtom == c->atom; });
    if (inUse) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& classes = Classes();
    classes.erase(
        std::remove_if(classes.begin(), classes.end(), [c](const auto& p) { return p.get() == c; }),
        classes.end());
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR lpClassName, LPWNDCLASSA lpWndClass) {
    KWindowClass* c = FindClass(lpClassName);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpWndClass = c->wc;
    lpWndClass->lpszClassName = c->name.c_str();
    return TRUE;
}

int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
    KWindow* w = Checked(hWnd);
    if (!w) {
        return 0;
    }
    KWindowClass* c = FindClass(MAKEINTATOM(w->classAtom));
    if (!c || nMaxCount <= 0) {
        return 0;
    }
    return CopyText(c->name, lpClassName, static_cast<std::size_t>(nMaxCount));
}
