/*
 * Turns requests for a module's resources into handles, pointers and decoded objects, with the
 * registry's constant tables as the source. The staged path runs from FindResourceA or
 * FindResourceExA through LoadResource to LockResource: the handle itself carries an encoded
 * reference, and each later step decodes it afresh, so these calls keep no state here.
 * LoadBitmapA, LoadIconA for a module and kres::FindDialog skip the handles and reach the table
 * entry through FindNeutral, while LoadStringA looks its text up by id. Failure shows as a null or
 * zero result; the two searches made outside a resource call of the program's put the last error
 * back.
 */
#include "platform/winapi/resources.h"

#include "platform/desktop/desktop_images.h"

#include "platform/winapi/crt.h"
#include "platform/winapi/error.h"
#include "platform/winapi/internal/bmp_decoder.h"
#include "platform/winapi/internal/gdi_objects.h"
#include "platform/winapi/internal/icon_table.h"
#include "platform/winapi/internal/resource_registry.h"
#include "platform/winapi/kernel.h"

#include <algorithm>
#include <cstring>

namespace {

// The top four bits tell the kinds of handle apart: 0xC for a found resource, 0xD for a loaded
// one. The lower 28 bits are the same in both, so 0xC0000005 loads as 0xD0000005.
constexpr std::uint32_t kDataKind = 0xDu << 28;

KResourceRegistry& Registry() {
    return KResourceRegistry::Instance();
}

bool FindNeutral(HINSTANCE instance, LPCSTR type, LPCSTR name, KResourceRef& ref) {
    return Registry().Find(instance, type, name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), ref);
}

const kres::StringEntry* FindString(HINSTANCE instance, UINT id) {
    const kres::Module* module = Registry().ModuleOf(instance);
    if (!module) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    for (std::size_t i = 0; i < module->stringCount; ++i) {
        if (module->strings[i].id == id) {
            return &module->strings[i];
        }
    }
    // A module with no strings at all lacks the whole type; one with strings lacks only this id.
    SetLastError(module->stringCount ? ERROR_RESOURCE_NAME_NOT_FOUND
                                     : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// ref.index is used unchecked, so ref must come from a successful Find or Decode of the registry.
// SizeOf relies on the same and has to keep matching cases.
const void* RecordOf(const KResourceRef& ref) {
    const kres::Module& m = *ref.module;
    switch (ref.type) {
    case KResourceType::Bitmap:
        return m.bitmaps[ref.index].bytes;
    case KResourceType::GroupIcon:
        return m.icons[ref.index].bytes;
    case KResourceType::Menu:
        return &m.menus[ref.index];
    case KResourceType::Dialog:
        return &m.dialogs[ref.index];
    case KResourceType::String:
        return &m.strings[ref.index];
    case KResourceType::Version:
        return m.version;
    }
    return nullptr;
}

DWORD SizeOf(const KResourceRef& ref) {
    const kres::Module& m = *ref.module;
    switch (ref.type) {
    case KResourceType::Bitmap:
        return static_cast<DWORD>(m.bitmaps[ref.index].size);
    case KResourceType::GroupIcon:
        return static_cast<DWORD>(m.icons[ref.index].size);
    // For compiled records this is the size of the struct alone; the entries, controls and texts
    // it points to are not counted.
    case KResourceType::Menu:
        return sizeof(kres::Menu);
    case KResourceType::Dialog:
        return sizeof(kres::Dialog);
    case KResourceType::String:
        return sizeof(kres::StringEntry);
    case KResourceType::Version:
        return sizeof(kres::Version);
    }
    return 0;
}

bool DecodeData(HGLOBAL data, KResourceRef& ref) {
    const std::uint32_t v = data.Value();
    if ((v & 0xF0000000u) != kDataKind) {
        return false;
    }
    // The registry knows only the 0xC kind, so that mark is put back before decoding. An HRSRC
    // handed straight to LockResource was already refused above.
    return Registry().Decode(HRSRC::FromValue((v & 0x0FFFFFFFu) | (0xCu << 28)), ref);
}

} // namespace

HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    // Name and type change places here: the two calls take them in opposite order.
    return FindResourceExA(hModule, lpType, lpName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

HRSRC FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage) {
    KResourceRef ref;
    if (!Registry().Find(hModule, lpType, lpName, wLanguage, ref)) {
        return nullptr;
    }
    return KResourceRegistry::Encode(ref);
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
    KResourceRef ref;
    if (!Registry().Decode(hResInfo, ref)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Nothing is copied or allocated: loading only changes the kind mark. The module argument is
    // not looked at, as the handle alone names the resource.
    return HGLOBAL::FromValue((hResInfo.Value() & 0x0FFFFFFFu) | kDataKind);
}

LPVOID LockResource(HGLOBAL hResData) {
    KResourceRef ref;
    if (!DecodeData(hResData, ref)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The tables are constant; the platform hands out resource data as
    // writable pointers all the same, and callers must not write through them.
    return const_cast<void*>(RecordOf(ref));
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
    KResourceRef ref;
    if (!Registry().Decode(hResInfo, ref)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return SizeOf(ref);
}

int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const kres::StringEntry* entry = FindString(hInstance, uID);
    if (!entry || !entry->text) {
        lpBuffer[0] = '\0';
        return 0;
    }
    // Whole characters only: a cut text must still be valid in the code page.
    // The stored text is read no further than its length.
    const auto* text = reinterpret_cast<const unsigned char*>(entry->text);
    // One byte is kept for the terminator. cchBufferMax is at least 1 here, so this cannot wrap; a
    // buffer of 1 gets just the NUL.
    const std::size_t limit = static_cast<std::size_t>(cchBufferMax) - 1;
    std::size_t length = 0;
    while (length < entry->length) {
        // At most four bytes are filled, so the fifth stays zero and the window ends in a NUL even
        // at the end of the text.
        unsigned char window[5] = {};
        std::memcpy(window, text + length, std::min<std::size_t>(4, entry->length - length));
        // A NUL inside the text counts as a character of one byte, so the copy goes on past it.
        const std::size_t next = window[0] ? KMbcsCharLength(window) : 1;
        // With a buffer of 4 the limit is 3: of two double-byte characters the first brings length
        // to 2, the second would make 4, so 2 bytes are copied.
        if (length + next > limit) {
            break;
        }
        length += next;
    }
    std::memcpy(lpBuffer, entry->text, length);
    lpBuffer[length] = '\0';
    return static_cast<int>(length);
}

HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
    if (!hInstance) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND); // no system bitmaps here
        return nullptr;
    }
    KResourceRef ref;
    if (!FindNeutral(hInstance, RT_BITMAP, lpBitmapName, ref)) {
        return nullptr;
    }
    const kres::Blob& blob = ref.module->bitmaps[ref.index];
    KImage image;
    if (!KBmpDecoder::DecodeFile(blob.bytes, blob.size, image)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return kgdi::CreateBitmap(std::move(image));
}

HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    if (!hInstance) {
        if (!IS_INTRESOURCE(lpIconName)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        return KIconTable::Instance().System(
            static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpIconName)));
    }
    KResourceRef ref;
    if (!FindNeutral(hInstance, RT_GROUP_ICON, lpIconName, ref)) {
        return nullptr;
    }
    // The instance passed on is that of the module the search ended in, not the handle the caller
    // gave.
    return KIconTable::Instance().FromModule(Registry().InstanceAt(ref.moduleIndex),
                                             ref.module->icons[ref.index]);
}

namespace kres {

const Dialog* FindDialog(HINSTANCE instance, LPCSTR name) {
    KResourceRef ref;
    if (!FindNeutral(instance, RT_DIALOG, name, ref)) {
        return nullptr;
    }
    return &ref.module->dialogs[ref.index];
}

HINSTANCE FindModuleHolding(LPCSTR name, LPCSTR type) {
    KResourceRegistry& registry = Registry();
    const DWORD saved = GetLastError();
    KResourceRef ref;
    HINSTANCE found;
    if (FindNeutral(registry.Program(), type, name, ref)) {
        found = registry.InstanceAt(ref.moduleIndex);
    }
    // The test of found skips the loop when the program's module has the resource and otherwise
    // ends it at the first hit, in order of index.
    for (std::size_t i = 0; !found && i < registry.Count(); ++i) {
        if (FindNeutral(registry.InstanceAt(i), type, name, ref)) {
            found = registry.InstanceAt(i);
        }
    }
    SetLastError(saved); // a search that finds nothing is not an error of the caller's call
    return found;
}

HINSTANCE ProgramModule() {
    return Registry().Program();
}

const Module* ModuleOf(HINSTANCE instance) {
    return Registry().ModuleOf(instance);
}

} // namespace kres

namespace kgdi {

HICON ProgramIcon() {
    const kres::Module* module = kres::ModuleOf(HINSTANCE());
    if (!module || module->iconCount == 0) {
        return HICON();
    }
    const DWORD saved = GetLastError();
    // The program's handle is passed rather than a null one, which LoadIconA would take as a
    // request for a system icon.
    const HICON icon = LoadIconA(kres::ProgramModule(), MAKEINTRESOURCEA(module->icons[0].id));
    SetLastError(saved); // asked by a desktop, not by a call of the program's
    return icon;
}

} // namespace kgdi
