// The library's two maps from a handle to its object, written once for
// windows and menus. A permanent entry binds an object the program owns to
// its handle; a temporary one is a wrapper the library made for a handle
// nobody bound, freed when the loop is idle. Neither map is ever destroyed,
// so objects of static storage can still unbind at exit.
#pragma once

#include "platform/no_destructor.h"

#include <memory>
#include <unordered_map>

template <class Handle, class Object> class CHandleMap {
public:
    // The bound object of the handle, or NULL.
    Object* LookupPermanent(Handle h) const {
        auto it = m_permanent.find(h);
        return it == m_permanent.end() ? nullptr : it->second;
    }
    // FALSE when the handle is bound already.
    bool SetPermanent(Handle h, Object* pObject) { return m_permanent.emplace(h, pObject).second; }
    // Unbinds the handle when it is bound to pObject; TRUE when it was.
    bool RemovePermanent(Handle h, const Object* pObject) {
        auto it = m_permanent.find(h);
        if (it == m_permanent.end() || it->second != pObject) {
            return false;
        }
        m_permanent.erase(it);
        return true;
    }

    // The bound object, else a temporary wrapper made by `make` on first need.
    template <class Make> Object* FromHandle(Handle h, Make&& make) {
        if (Object* p = LookupPermanent(h)) {
            return p;
        }
        std::unique_ptr<Object>& slot = m_temporary[h];
        if (!slot) {
            slot = make(h);
        }
        return slot.get();
    }
    // Frees every temporary wrapper after `forget` has made it let go of its
    // handle, so that its destructor leaves the handle alone.
    template <class Forget> void DeleteTemporaries(Forget&& forget) {
        for (auto& [h, pObject] : m_temporary) {
            forget(*pObject);
        }
        m_temporary.clear();
    }

private:
    std::unordered_map<Handle, Object*> m_permanent;
    std::unordered_map<Handle, std::unique_ptr<Object>> m_temporary;
};

// The one map of its kind for the process.
template <class Handle, class Object> CHandleMap<Handle, Object>& AfxHandleMap() {
    static KNoDestructor<CHandleMap<Handle, Object>> map;
    return *map;
}
