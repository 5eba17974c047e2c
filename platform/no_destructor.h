// A static object whose destructor never runs. The platform's tables are
// built on first use and kept to the very end of the process: objects of
// static storage (a program's function-local bitmaps, its application
// object, a static menu) may still release handles or unbind while the
// process exits, after every other static is gone.
#pragma once

#include <new>
#include <utility>

template <class T> class KNoDestructor {
public:
    template <class... Args> explicit KNoDestructor(Args&&... args) {
        new (m_storage) T(std::forward<Args>(args)...);
    }
    KNoDestructor(const KNoDestructor&) = delete;
    KNoDestructor& operator=(const KNoDestructor&) = delete;

    T& operator*() { return *Get(); }
    T* operator->() { return Get(); }

private:
    T* Get() { return std::launder(reinterpret_cast<T*>(m_storage)); }

    alignas(T) unsigned char m_storage[sizeof(T)];
};
