// A picture of the screen, read for what the cases need to find on it: what
// changed between two pictures (an icon that came), and the panes of a
// menu a host draws (its rows split by separators).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};

class Picture {
public:
    // Reads a PNG file (through ImageMagick's convert); Empty() when it
    // could not be read.
    static Picture FromPng(const std::string& path);

    bool Empty() const { return m_width == 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // The smallest box holding every pixel that differs from `other`'s.
    Box ChangedFrom(const Picture& other) const;
    // The menu's panes within `near`: the largest area there of exactly the
    // menu's `background` (0xRRGGBB; white unless the host's theme says
    // otherwise) and the areas of it stacked with it, as wide as it, from
    // the top down (separators split a menu's background into such panes),
    // each split again where a line runs across most of it (a separator
    // short of the sides).
    std::vector<Box> MenuPanes(const Box& near, std::uint32_t background = 0xffffff) const;

private:
    bool Is(int x, int y, std::uint32_t rgb) const;

    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_rgb;
};
