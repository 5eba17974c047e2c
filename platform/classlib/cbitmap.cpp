/*
 * Loads bitmaps from resources by name or number and hands each to the inherited Attach, which
 * refuses it when the object already holds one.
 */
#include "platform/classlib/cbitmap.h"

#include "platform/classlib/afx_functions.h"
#include "platform/winapi/resources.h"

IMPLEMENT_DYNCREATE(CBitmap, CGdiObject)

BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName) {
    const HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_BITMAP);
    const HBITMAP hBitmap = ::LoadBitmapA(hInst, lpszResourceName);
    if (!hBitmap) {
        return FALSE;
    }
    if (!Attach(hBitmap)) {
        // Already holding one: keep it and do not leak the new one.
        ::DeleteObject(hBitmap);
        return FALSE;
    }
    return TRUE;
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
    // Packs the number into a name pointer, so both overloads share one load path.
    return LoadBitmap(MAKEINTRESOURCE(nIDResource));
}
