// A table of objects addressed by typed 32-bit handles. A handle carries the
// table's kind, a generation and a slot: a handle whose object is gone, or
// that belongs to another table, is simply not found, so a stale handle fails
// like an invalid one and never reaches freed memory.
#pragma once

#include "platform/winapi/types.h"

#include <memory>
#include <utility>
#include <vector>

// Layout of a handle value: kind (4 bits) | generation (8 bits) | slot + 1 (20 bits).
// Kind 8 is never used, so the predefined registry roots (0x8000000x) are never
// mistaken for table handles.
template <class H, class T> class KHandleTable {
public:
    explicit KHandleTable(unsigned kind) : m_kind(kind & 0xF) {}

    H Add(std::unique_ptr<T> object) {
        std::uint32_t slot;
        if (!m_free.empty()) {
            slot = m_free.back();
            m_free.pop_back();
        } else {
            if (m_slots.size() >= kMaxSlots) {
                return H();
            }
            slot = static_cast<std::uint32_t>(m_slots.size());
            m_slots.emplace_back();
        }
        Slot& s = m_slots[slot];
        s.object = std::move(object);
        return H::FromValue((m_kind << 28) | (std::uint32_t{s.generation} << 20) | (slot + 1));
    }

    T* Get(H handle) const {
        const Slot* s = Find(handle);
        return s ? s->object.get() : nullptr;
    }

    // Takes the object out of the table; the handle is dead from now on.
    std::unique_ptr<T> Remove(H handle) {
        Slot* s = const_cast<Slot*>(Find(handle));
        if (!s) {
            return nullptr;
        }
        std::unique_ptr<T> object = std::move(s->object);
        s->generation = static_cast<std::uint8_t>(s->generation + 1);
        if (s->generation == 0) {
            // Its generations are used up: a new object here would take the
            // handle of one long gone, so the slot is never used again.
            ++m_retired;
        } else {
            m_free.push_back(static_cast<std::uint32_t>(s - m_slots.data()));
        }
        return object;
    }

    // Takes every object out. Their handles stay dead, so a handle from before
    // never names an object added after.
    void RemoveAll() {
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].object) {
                Remove(HandleOf(i));
            }
        }
    }

    template <class F> void ForEach(F&& f) const {
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].object) {
                f(HandleOf(i), *m_slots[i].object);
            }
        }
    }

    std::size_t Count() const { return m_slots.size() - m_free.size() - m_retired; }

private:
    static constexpr std::size_t kMaxSlots = (1u << 20) - 1;

    struct Slot {
        std::unique_ptr<T> object;
        std::uint8_t generation = 1;
    };

    H HandleOf(std::size_t slot) const {
        return H::FromValue((m_kind << 28) | (std::uint32_t{m_slots[slot].generation} << 20) |
                            static_cast<std::uint32_t>(slot + 1));
    }

    const Slot* Find(H handle) const {
        const std::uint32_t v = handle.Value();
        if ((v >> 28) != m_kind) {
            return nullptr;
        }
        const std::uint32_t slot1 = v & 0xFFFFF;
        if (slot1 == 0 || slot1 > m_slots.size()) {
            return nullptr;
        }
        const Slot& s = m_slots[slot1 - 1];
        if (!s.object || s.generation != ((v >> 20) & 0xFF)) {
            return nullptr;
        }
        return &s;
    }

    std::uint32_t m_kind;
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
    std::size_t m_retired = 0;
};
