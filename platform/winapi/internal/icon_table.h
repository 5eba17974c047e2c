// The icons of the process. Icons are loaded once and shared: the same
// request always gives the same handle, which lives until the process ends.
#pragma once

#include "platform/winapi/internal/gdi_objects.h"
#include "platform/winapi/resource_table.h"

#include <memory>

class KIconTable {
public:
    static KIconTable& Instance();

    // One of the system icons 32512..32517; NULL (ERROR_RESOURCE_NAME_NOT_FOUND)
    // for any other number.
    HICON System(WORD id);

    // The icon group `blob` of a module; NULL (ERROR_RESOURCE_DATA_NOT_FOUND)
    // when the file is not a readable .ico.
    HICON FromModule(HINSTANCE module, const kres::Blob& blob);

    const KIconInfo* Info(HICON icon) const;

private:
    template <class T> friend class KNoDestructor;
    KIconTable();
    ~KIconTable();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
