/*
 * Keeps a bounded list of pointers to resource tables and translates between them and numeric
 * handles. Register returns an instance handle made from a module's position; Find takes that
 * handle with a type, name and language and fills a KResourceRef, which Encode packs into an HRSRC
 * and Decode unpacks and checks again. Both kinds of handle contain the position, so entries must
 * not be moved or removed once registered; the code here only appends. A null instance stands for
 * the module set by RegisterProgram.
 */
#include "platform/winapi/internal/resource_registry.h"

#include "platform/no_destructor.h"
#include "platform/winapi/error.h"
#include "platform/winapi/kernel.h"

namespace {

// Instance handles: kind 0xB, then the module's position + 1. Resource
// handles: kind 0xC | module (6 bits) | type (5 bits) | index (17 bits).
constexpr std::uint32_t kInstanceKind = 0xBu << 28;
constexpr std::uint32_t kResourceKind = 0xCu << 28;
// 131071, the largest index that fits in 17 bits; Decode also uses it as the mask for the index.
constexpr std::size_t kMaxIndex = (1u << 17) - 1;

// Compares table addresses and counts, not contents: two Module objects that point at the same
// tables are one module, while equal tables at different addresses are not.
bool SameTables(const kres::Module& a, const kres::Module& b) {
    return a.strings == b.strings && a.stringCount == b.stringCount && a.menus == b.menus &&
           a.menuCount == b.menuCount && a.dialogs == b.dialogs && a.dialogCount == b.dialogCount &&
           a.bitmaps == b.bitmaps && a.bitmapCount == b.bitmapCount && a.icons == b.icons &&
           a.iconCount == b.iconCount && a.version == b.version && a.language == b.language;
}

// Guards the casts to KResourceType in Find and Decode. Zero, which Find uses for a type given as
// a string, is refused. A new type has to be added here as well as in CountOf and IdAt.
bool ValidType(std::uint32_t t) {
    return t == 2 || t == 4 || t == 5 || t == 6 || t == 14 || t == 16;
}

std::size_t CountOf(const kres::Module& m, KResourceType type) {
    switch (type) {
    case KResourceType::Bitmap:
        return m.bitmapCount;
    case KResourceType::Menu:
        return m.menuCount;
    case KResourceType::Dialog:
        return m.dialogCount;
    case KResourceType::String:
        return m.stringCount;
    case KResourceType::GroupIcon:
        return m.iconCount;
    case KResourceType::Version:
        return m.version ? 1 : 0;
    }
    return 0;
}

// Does no bounds check: `i` must be below CountOf for the same module and type.
UINT IdAt(const kres::Module& m, KResourceType type, std::size_t i) {
    switch (type) {
    case KResourceType::Bitmap:
        return m.bitmaps[i].id;
    case KResourceType::Menu:
        return m.menus[i].id;
    case KResourceType::Dialog:
        return m.dialogs[i].id;
    case KResourceType::String:
        // Strings are looked up by block of 16: IDs 0 to 15 are in block 1, and ID 100 is in block
        // 100 / 16 + 1 = 7. Find therefore returns the first table entry that falls in the block,
        // not one particular string.
        return m.strings[i].id / 16 + 1; // the block that holds it
    case KResourceType::GroupIcon:
        return m.icons[i].id;
    case KResourceType::Version:
        return 1; // VS_VERSION_INFO
    }
    return 0;
}

// The platform's neutral lookup: the thread's UI language first, then the
// resource's only language, so a neutral request always finds it.
bool LanguageMatches(WORD wanted, WORD stored) {
    // Only the primary language is tested for neutral, so any sublanguage goes with it. Otherwise
    // the whole value must agree: 0x0809 does not match a stored 0x0409.
    if (PRIMARYLANGID(wanted) == LANG_NEUTRAL) {
        return true;
    }
    return wanted == stored;
}

} // namespace

KResourceRegistry& KResourceRegistry::Instance() {
    static KNoDestructor<KResourceRegistry> registry;
    return *registry;
}

// Stores the address, not a copy, so the module and its tables must outlive the registry's use of
// them. Registering the same tables again gives the first handle back, even when the list is full,
// because the search comes before the capacity check.
HINSTANCE KResourceRegistry::Register(const kres::Module& module) {
    for (std::size_t i = 0; i < m_count; ++i) {
        if (m_modules[i] == &module || SameTables(*m_modules[i], module)) {
            return InstanceAt(i);
        }
    }
    if (m_count == kMaxModules) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    m_modules[m_count] = &module;
    // The handle is built from the old count, which is the new entry's position; the count goes up
    // afterwards.
    return InstanceAt(m_count++);
}

HINSTANCE KResourceRegistry::RegisterProgram(const kres::Module& module) {
    HINSTANCE instance = Register(module);
    if (instance) {
        // Turns the handle back into a position and stores it directly in m_program. When Register
        // fails, the previous program module stays in place.
        IndexOf(instance, m_program);
    }
    return instance;
}

HINSTANCE KResourceRegistry::Program() const {
    return m_program < m_count ? InstanceAt(m_program) : nullptr;
}

HINSTANCE KResourceRegistry::InstanceAt(std::size_t moduleIndex) const {
    // Adding 1 keeps the slot part nonzero: position 0 becomes 0xB0000001, and IndexOf rejects
    // 0xB0000000.
    return HINSTANCE::FromValue(kInstanceKind | static_cast<std::uint32_t>(moduleIndex + 1));
}

std::size_t KResourceRegistry::Count() const {
    return m_count;
}

// On false, `index` is left unchanged and no last error is set; Find sets its own.
bool KResourceRegistry::IndexOf(HINSTANCE instance, std::size_t& index) const {
    if (!instance) {
        if (m_program >= m_count) {
            return false;
        }
        index = m_program;
        return true;
    }
    const std::uint32_t v = instance.Value();
    if ((v & 0xF0000000u) != kInstanceKind) {
        return false;
    }
    const std::uint32_t slot = v & 0x0FFFFFFFu;
    // Slots count from 1, so a slot equal to m_count is the last module and is valid.
    if (slot == 0 || slot > m_count) {
        return false;
    }
    index = slot - 1;
    return true;
}

const kres::Module* KResourceRegistry::ModuleOf(HINSTANCE instance) const {
    std::size_t index = 0;
    return IndexOf(instance, index) ? m_modules[index] : nullptr;
}

// Checks module, type, name and language in that order, and the last error tells which one failed.
// `found` is written only on success.
bool KResourceRegistry::Find(HINSTANCE instance, LPCSTR type, LPCSTR name, WORD language,
                             KResourceRef& found) const {
    std::size_t moduleIndex = 0;
    if (!IndexOf(instance, moduleIndex)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    const kres::Module& module = *m_modules[moduleIndex];
    const std::uint32_t typeNumber =
        IS_INTRESOURCE(type) ? static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(type)) : 0;
    // ValidType must come first, since CountOf is given the number cast to the enum. A type the
    // module has no entries for is reported like an unknown type.
    if (!ValidType(typeNumber) || CountOf(module, static_cast<KResourceType>(typeNumber)) == 0) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    const auto kind = static_cast<KResourceType>(typeNumber);
    // Resources are known by number only, so a string name or a zero one can't match.
    if (!IS_INTRESOURCE(name) || !name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    const UINT number = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
    const std::size_t count = CountOf(module, kind);
    // Stops at kMaxIndex because a larger index would spill into the type bits in Encode.
    for (std::size_t i = 0; i < count && i <= kMaxIndex; ++i) {
        if (IdAt(module, kind, i) == number) {
            // The language belongs to the whole module, so a mismatch on the first matching ID
            // ends the search; later entries could not do better.
            if (!LanguageMatches(language, module.language)) {
                SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
                return false;
            }
            found = KResourceRef{&module, moduleIndex, kind, i};
            return true;
        }
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
}

// Module 1, type 5, index 3 gives 0xC0000000 | 0x00400000 | 0x000A0000 | 3 = 0xC04A0003. Nothing
// is masked, so the module position must be below 64 and the index at most kMaxIndex.
HRSRC KResourceRegistry::Encode(const KResourceRef& ref) {
    return HRSRC::FromValue(kResourceKind | (static_cast<std::uint32_t>(ref.moduleIndex) << 22) |
                            (static_cast<std::uint32_t>(ref.type) << 17) |
                            static_cast<std::uint32_t>(ref.index));
}

// Reverses Encode: 0xC04A0003 gives module 1, type 5, index 3. Each part is checked against the
// registered tables before `ref` is written, so a made-up number can't lead to an entry outside
// them.
bool KResourceRegistry::Decode(HRSRC handle, KResourceRef& ref) const {
    const std::uint32_t v = handle.Value();
    if ((v & 0xF0000000u) != kResourceKind) {
        return false;
    }
    const std::size_t moduleIndex = (v >> 22) & 0x3F;
    const std::uint32_t type = (v >> 17) & 0x1F;
    const std::size_t index = v & kMaxIndex;
    if (moduleIndex >= m_count || !ValidType(type)) {
        return false;
    }
    const kres::Module& module = *m_modules[moduleIndex];
    if (index >= CountOf(module, static_cast<KResourceType>(type))) {
        return false;
    }
    ref = KResourceRef{&module, moduleIndex, static_cast<KResourceType>(type), index};
    return true;
}

namespace kres {

HINSTANCE RegisterModule(const Module& module) {
    return KResourceRegistry::Instance().Register(module);
}

HINSTANCE RegisterProgramModule(const Module& module) {
    return KResourceRegistry::Instance().RegisterProgram(module);
}

} // namespace kres
