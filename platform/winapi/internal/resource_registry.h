// The registered resource modules and the lookup of one resource in them.
#pragma once

#include "platform/winapi/resource_table.h"
#include "platform/winapi/types.h"

#include <cstddef>

// The resource types the tables hold.
enum class KResourceType {
    Bitmap = 2,
    Menu = 4,
    Dialog = 5,
    String = 6,
    GroupIcon = 14,
    Version = 16
};

// One resource: its module, type and position in the module's table of that
// type (for strings, the first entry of the block).
struct KResourceRef {
    const kres::Module* module = nullptr;
    std::size_t moduleIndex = 0;
    KResourceType type = KResourceType::String;
    std::size_t index = 0;
};

class KResourceRegistry {
public:
    static KResourceRegistry& Instance();

    HINSTANCE Register(const kres::Module& module);
    HINSTANCE RegisterProgram(const kres::Module& module);
    HINSTANCE Program() const;

    // A null instance names the program's module.
    const kres::Module* ModuleOf(HINSTANCE instance) const;
    HINSTANCE InstanceAt(std::size_t moduleIndex) const;
    std::size_t Count() const;

    // Finds (type, number) with the language rules of FindResourceExA; sets
    // the last error and returns false when it is not there.
    bool Find(HINSTANCE instance, LPCSTR type, LPCSTR name, WORD language,
              KResourceRef& found) const;

    // The handle that names a resource, and back; false for a handle that
    // names none.
    static HRSRC Encode(const KResourceRef& ref);
    bool Decode(HRSRC handle, KResourceRef& ref) const;

private:
    template <class T> friend class KNoDestructor;
    KResourceRegistry() = default;
    bool IndexOf(HINSTANCE instance, std::size_t& index) const;

    static constexpr std::size_t kMaxModules = 63;
    const kres::Module* m_modules[kMaxModules] = {};
    std::size_t m_count = 0;
    std::size_t m_program = kMaxModules; // none yet
};
