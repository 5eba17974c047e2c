/*
 * Turns a screenshot into rows of RGB bytes and searches those bytes by colour. FromPng fills the
 * size and the pixels together, or leaves all of them at their defaults, so the other methods can
 * index three bytes per pixel without checking the buffer's length. ChangedFrom compares two such
 * buffers, while MenuPanes flood-fills one colour, picks the areas that line up with the largest,
 * and cuts these at separator lines. Failure and "nothing found" both come back as an empty value,
 * never as an error.
 */
#include "picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

Picture Picture::FromPng(const std::string& path) {
    Picture picture;
    std::string command = "convert '" + path + "' -depth 8 ppm:- 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return picture;
    }
    int width = 0, height = 0, maximum = 0;
    // A maximum of 255 means one byte per sample, which the buffer below relies on. The fgetc
    // takes exactly the one whitespace byte that ends the header; a trailing space in the format
    // would also swallow first pixels that happen to look like whitespace.
    if (std::fscanf(pipe, "P6 %d %d %d", &width, &height, &maximum) == 3 && maximum == 255 &&
        std::fgetc(pipe) != EOF && width > 0 && height > 0) {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
        // A short read leaves the picture empty rather than half filled.
        if (std::fread(rgb.data(), 1, rgb.size(), pipe) == rgb.size()) {
            picture.m_width = width;
            picture.m_height = height;
            picture.m_rgb = std::move(rgb);
        }
    }
    ::pclose(pipe);
    return picture;
}

Box Picture::ChangedFrom(const Picture& other) const {
    if (Empty() || other.m_width != m_width || other.m_height != m_height) {
        return {};
    }
    // The bounds start inside out, so the first differing pixel sets all four; right still at -1
    // means none differed. A single change at (5, 7) gives {5, 7, 1, 1}.
    int left = m_width, top = m_height, right = -1, bottom = -1;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * m_width + x) * 3;
            if (std::equal(&m_rgb[at], &m_rgb[at] + 3, &other.m_rgb[at])) {
                continue;
            }
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) {
        return {};
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

// Does no bounds check: callers must keep x and y inside the picture.
bool Picture::Is(int x, int y, std::uint32_t rgb) const {
    const std::size_t at = (static_cast<std::size_t>(y) * m_width + x) * 3;
    return m_rgb[at] == (rgb >> 16 & 0xff) && m_rgb[at + 1] == (rgb >> 8 & 0xff) &&
           m_rgb[at + 2] == (rgb & 0xff);
}

std::vector<Box> Picture::MenuPanes(const Box& near, std::uint32_t background) const {
    const auto Background = [&](int x, int y) { return Is(x, y, background); };
    // Areas of the background colour, four-connected, each with its box and size.
    struct Area {
        Box box;
        long pixels = 0;
    };
    std::vector<Area> areas;
    // Clamping to the picture keeps every later pixel read in range; a box wholly outside it
    // leaves no areas, hence no panes.
    const int x0 = std::max(0, near.x), y0 = std::max(0, near.y);
    const int x1 = std::min(m_width, near.x + near.width);
    const int y1 = std::min(m_height, near.y + near.height);
    std::vector<char> seen(static_cast<std::size_t>(m_width) * m_height, 0);
    std::vector<std::pair<int, int>> stack;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (seen[static_cast<std::size_t>(y) * m_width + x] || !Background(x, y)) {
                continue;
            }
            int left = x, right = x, top = y, bottom = y;
            long pixels = 0;
            stack.assign(1, {x, y});
            seen[static_cast<std::size_t>(y) * m_width + x] = 1;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++pixels;
                left = std::min(left, px);
                right = std::max(right, px);
                top = std::min(top, py);
                bottom = std::max(bottom, py);
                const std::pair<int, int> next[] = {
                    {px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
                for (const auto& [nx, ny] : next) {
                    if (nx < x0 || ny < y0 || nx >= x1 || ny >= y1) {
                        continue;
                    }
                    char& mark = seen[static_cast<std::size_t>(ny) * m_width + nx];
                    if (!mark && Background(nx, ny)) {
                        // Marked when pushed, not when popped, so a pixel reached from several
                        // neighbours is stacked and counted once.
                        mark = 1;
                        stack.push_back({nx, ny});
                    }
                }
            }
            areas.push_back({{left, top, right - left + 1, bottom - top + 1}, pixels});
        }
    }
    const auto largest =
        std::max_element(areas.begin(), areas.end(),
                         [](const Area& a, const Area& b) { return a.pixels < b.pixels; });
    // The end test must come first, as there may be no area to dereference.
    if (largest == areas.end() || largest->box.width < 40 || largest->box.height < 12) {
        return {};
    }
    // The other panes are as wide as the largest and mostly background: text
    // leaves holes, an icon in the bar does not come close in width.
    std::vector<Box> panes;
    for (const Area& area : areas) {
        // The largest area goes through the same test, so it too is dropped if under half its box
        // is background.
        if (std::abs(area.box.x - largest->box.x) <= 2 &&
            std::abs(area.box.width - largest->box.width) <= 4 && area.box.height >= 12 &&
            area.pixels * 2 >= static_cast<long>(area.box.width) * area.box.height) {
            panes.push_back(area.box);
        }
    }
    std::sort(panes.begin(), panes.end(), [](const Box& a, const Box& b) { return a.y < b.y; });
    // A separator drawn short of the menu's sides leaves the background around
    // it joined: such a line, across most of a pane, splits it too.
    std::vector<Box> split;
    for (const Box& pane : panes) {
        int top = pane.y;
        // Runs one row past the pane to close its last strip; the inner loop reads no pixels
        // there.
        for (int y = pane.y; y <= pane.y + pane.height; ++y) {
            int run = 0, longest = 0;
            for (int x = pane.x; y < pane.y + pane.height && x < pane.x + pane.width; ++x) {
                run = Background(x, y) ? 0 : run + 1;
                longest = std::max(longest, run);
            }
            // A line is an unbroken run of other colours over at least three fifths of the width:
            // 60 pixels in a pane of 100.
            const bool line = longest * 5 >= pane.width * 3;
            // With a pane at y 10, 50 high, and a line on row 30, the strips are 10 to 29 and 31
            // to 59. Strips under 12 rows, such as the empty ones between rows of a thick line,
            // are dropped.
            if ((line || y == pane.y + pane.height) && y - top >= 12) {
                split.push_back({pane.x, top, pane.width, y - top});
            }
            if (line) {
                top = y + 1;
            }
        }
    }
    return split;
}
