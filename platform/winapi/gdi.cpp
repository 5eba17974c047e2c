/*
 * Hands out handles for fonts, bitmaps and device contexts and answers questions about what they
 * stand for. Fonts and bitmaps share one table, while device contexts have their own. Calls that
 * take a typed handle first check the object's kind, then pass the same number to the HGDIOBJ
 * version that does the work.
 */
#include "platform/winapi/gdi.h"

#include "platform/desktop/desktop.h"
#include "platform/winapi/user.h"

#include "platform/no_destructor.h"
#include "platform/winapi/error.h"
#include "platform/winapi/internal/gdi_objects.h"
#include "platform/winapi/internal/handle_table.h"

#include <cstring>
#include <memory>

namespace {

struct GdiObject {
    DWORD type = 0; // OBJ_BITMAP or OBJ_FONT
    KImage image;
    LOGFONTA font;
};

struct DeviceContext {
    HWND window;
};

KHandleTable<HGDIOBJ, GdiObject>& Objects() {
    // Kind 5 fills the top four bits, so the first handle given out is 0x50100001: kind 5,
    // generation 1, slot number 1.
    static KNoDestructor<KHandleTable<HGDIOBJ, GdiObject>> table(0x5);
    return *table;
}

KHandleTable<HDC, DeviceContext>& Contexts() {
    static auto& table = *new KHandleTable<HDC, DeviceContext>(0x6); // never destroyed, as above
    return table;
}

// Type 0 matches either kind. The last error is left alone, so callers that report a failure set
// it themselves.
GdiObject* Find(HGDIOBJ h, DWORD type) {
    GdiObject* object = Objects().Get(h);
    return object && (type == 0 || object->type == type) ? object : nullptr;
}

// A null pv asks for the size and ignores c. Otherwise c must cover the whole record, as nothing
// is copied in part; a larger c still copies just size bytes.
int CopyOut(const void* record, int size, int c, LPVOID pv) {
    if (!pv) {
        return size;
    }
    if (c < size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(pv, record, size);
    return size;
}

} // namespace

HDC GetDC(HWND hWnd) {
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Each call adds a new context, even for the same window, which holds its slot until ReleaseDC
    // or DeleteDC removes it.
    HDC dc = Contexts().Add(std::make_unique<DeviceContext>(DeviceContext{hWnd}));
    if (!dc) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    }
    return dc;
}

int ReleaseDC(HWND, HDC hDC) {
    return Contexts().Remove(hDC) ? 1 : 0;
}

BOOL DeleteDC(HDC hdc) {
    if (!Contexts().Remove(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    if (!Contexts().Get(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    KDesktop& desktop = KCurrentDesktop();
    // The fallback of 96 keeps the divisions below from dividing by zero.
    const int dpi = desktop.LogPixelsY() > 0 ? desktop.LogPixelsY() : 96;
    switch (index) {
    case LOGPIXELSX:
        return desktop.LogPixelsX();
    case LOGPIXELSY:
        return desktop.LogPixelsY();
    case HORZRES:
        return 1920;
    case VERTRES:
        return 1080;
    case HORZSIZE:
        // Millimetres at 25.4 to the inch, scaled by ten to stay in integers: at 96 dpi, 1920 *
        // 254 / 960 = 508.
        return 1920 * 254 / (dpi * 10);
    case VERTSIZE:
        return 1080 * 254 / (dpi * 10);
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1; // more than 256 colours
    default:
        return 0;
    }
}

HFONT CreateFontIndirectA(const LOGFONTA* lplf) {
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_unique<GdiObject>();
    object->type = OBJ_FONT;
    object->font = *lplf;
    // A caller may fill all 32 bytes of the name; the last one is given up so that string reads
    // stop inside the array.
    object->font.lfFaceName[LF_FACESIZE - 1] = '\0';
    HGDIOBJ h = Objects().Add(std::move(object));
    if (!h) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    }
    return HFONT::FromValue(h.Value());
}

HGDIOBJ KGdiObject(HBITMAP h) {
    return HGDIOBJ::FromValue(h.Value());
}
HGDIOBJ KGdiObject(HFONT h) {
    return HGDIOBJ::FromValue(h.Value());
}

HBITMAP KBitmapOf(HGDIOBJ h) {
    return Find(h, OBJ_BITMAP) ? HBITMAP::FromValue(h.Value()) : HBITMAP();
}

HFONT KFontOf(HGDIOBJ h) {
    return Find(h, OBJ_FONT) ? HFONT::FromValue(h.Value()) : HFONT();
}

BOOL DeleteObject(HGDIOBJ ho) {
    if (!Objects().Remove(ho)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteObject(HBITMAP ho) {
    // Without this check a font's number carried in an HBITMAP would free the font.
    if (!Find(KGdiObject(ho), OBJ_BITMAP)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return DeleteObject(KGdiObject(ho));
}

BOOL DeleteObject(HFONT ho) {
    if (!Find(KGdiObject(ho), OBJ_FONT)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return DeleteObject(KGdiObject(ho));
}

DWORD GetObjectType(HGDIOBJ h) {
    const GdiObject* object = Find(h, 0);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return object->type;
}

int GetObjectA(HGDIOBJ h, int c, LPVOID pv) {
    const GdiObject* object = Find(h, 0);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (object->type == OBJ_FONT) {
        return CopyOut(&object->font, sizeof(LOGFONTA), c, pv);
    }
    // Pixels are reported as 32-bit, so a row is width * 4 bytes (40 for a width of 10) and needs
    // no padding. bmType and bmBits keep their defaults.
    BITMAP record;
    record.bmWidth = object->image.width;
    record.bmHeight = object->image.height;
    record.bmWidthBytes = object->image.width * 4;
    record.bmPlanes = 1;
    record.bmBitsPixel = 32;
    return CopyOut(&record, sizeof(BITMAP), c, pv);
}

int GetObjectA(HBITMAP h, int c, LPVOID pv) {
    if (!Find(KGdiObject(h), OBJ_BITMAP)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return GetObjectA(KGdiObject(h), c, pv);
}

int GetObjectA(HFONT h, int c, LPVOID pv) {
    if (!Find(KGdiObject(h), OBJ_FONT)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return GetObjectA(KGdiObject(h), c, pv);
}

namespace kgdi {

HBITMAP CreateBitmap(KImage image) {
    auto object = std::make_unique<GdiObject>();
    object->type = OBJ_BITMAP;
    object->image = std::move(image);
    HGDIOBJ h = Objects().Add(std::move(object));
    if (!h) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    }
    return HBITMAP::FromValue(h.Value());
}

// The table keeps ownership: the pointer holds until the bitmap is deleted, and adding other
// objects does not move the image.
const KImage* BitmapImage(HBITMAP bitmap) {
    const GdiObject* object = Find(KGdiObject(bitmap), OBJ_BITMAP);
    return object ? &object->image : nullptr;
}

} // namespace kgdi
