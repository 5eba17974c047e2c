// A menu entry's text in 16 bytes, half of what a std::string takes: a
// popup of a hundred thousand entries is held once in the program's menu
// and again in each menu made of it, so every byte of an entry counts.
// Texts of up to 15 bytes, nearly all of a menu's, stay inside; a longer
// one has a block of its own, whose address and length take the place of
// the bytes.
#pragma once

#include <cstddef>
#include <string_view>

class KMenuText {
public:
    KMenuText() = default;
    explicit KMenuText(std::string_view text);
    KMenuText(const KMenuText& other) : KMenuText(other.View()) {}
    KMenuText(KMenuText&& other) noexcept;
    KMenuText& operator=(const KMenuText& other);
    KMenuText& operator=(KMenuText&& other) noexcept;
    ~KMenuText();

    std::string_view View() const;

private:
    static constexpr std::size_t kTag = 15; // the last byte: the length inside, or kOutside
    static constexpr unsigned char kOutside = 0xFF;
    bool Outside() const { return static_cast<unsigned char>(m_bytes[kTag]) == kOutside; }
    char* Block() const;

    char m_bytes[16] = {};
};
static_assert(sizeof(KMenuText) == 16);
