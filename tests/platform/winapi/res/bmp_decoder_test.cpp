/*
 * Runs the bitmap and icon decoders on small files that the helpers of bmp_builder.h put together
 * in memory. Well-formed files are decoded and their pixels compared, top row first, with the
 * colours they were built from. Broken files come from applying one change to a fresh copy of a
 * good file, so that a failure points at that change. The byte offsets used in those changes
 * follow the layout the builder writes, and the two have to be kept in step.
 */
#include "platform/winapi/internal/bmp_decoder.h"
#include "platform/winapi/internal/ico_decoder.h"

#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using bmptest::BmpFile;
using bmptest::Bytes;
using bmptest::IcoFile;
using bmptest::Put16;
using bmptest::Put32;

namespace {

// Decoded pixels carry alpha in the top byte, while the expected colours are written as 0x00RRGGBB
// and get this added when compared.
constexpr std::uint32_t kOpaque = 0xFF000000u;

// All sixteen entries are present, so every 4-bit index has a colour; index 9, for example, is
// 0xFF0000.
const std::vector<std::uint32_t> kPalette16 = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// 5 pixels of 4 bits make 20 bits a row, padded to 4 bytes: the padding and
// the bottom-up order are both exercised.
Bytes FourBitSample() {
    // The stride is (20 + 31) / 32 * 4 = 4 bytes, so the file has 14 + 40 + 64 + 3 * 4 = 130
    // bytes. The cuts and offsets of the malformed cases are chosen against these sizes.
    return BmpFile(5, 3, 4, kPalette16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15});
}

TEST(BmpDecoder, DecodesPalettedAndTrueColourImagesTopDown) {
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"4-bit",
         FourBitSample(),
         {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
          0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0xFFFFFF}},
        {"1-bit",
         BmpFile(3, 2, 1, {0x102030, 0xF0E0D0}, {1, 0, 1, 0, 0, 1}),
         {0xF0E0D0, 0x102030, 0xF0E0D0, 0x102030, 0x102030, 0xF0E0D0}},
        {"8-bit",
         BmpFile(2, 2, 8, {0x111111, 0x222222, 0x333333}, {2, 1, 0, 2}),
         {0x333333, 0x222222, 0x111111, 0x333333}},
        {"24-bit",
         BmpFile(3, 1, 24, {}, {0xFF3F00, 0x7FDF55, 0xFFDFAA}),
         {0xFF3F00, 0x7FDF55, 0xFFDFAA}},
        {"index beyond a short palette is black",
         BmpFile(2, 1, 4, {0xFFFFFF}, {0, 5}),
         {0xFFFFFF, 0x000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KImage image;
        ASSERT_TRUE(KBmpDecoder::DecodeFile(c.file.data(), c.file.size(), image));
        // A wrong size stops the test here, before the loop indexes the pixels by the expected
        // count.
        ASSERT_EQ(image.width * image.height, static_cast<int>(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(image.pixels[i], kOpaque | c.expected[i]) << "pixel " << i;
        }
    }
}

TEST(BmpDecoder, TopDownRowsKeepTheirOrder) {
    Bytes file = BmpFile(1, 2, 24, {}, {0x0000FF, 0xFF0000});
    // The height lies 8 bytes into the info header, which follows the 14-byte file header. Only
    // the sign changes; the stored rows stay as they are.
    Put32(file, 14 + 8, static_cast<std::uint32_t>(-2)); // negative height: top-down
    KImage image;
    ASSERT_TRUE(KBmpDecoder::DecodeFile(file.data(), file.size(), image));
    // Stored first row (the bottom one in the bottom-up file) now comes first.
    EXPECT_EQ(image.pixels[0], kOpaque | 0xFF0000);
    EXPECT_EQ(image.pixels[1], kOpaque | 0x0000FF);
}

TEST(BmpDecoder, MalformedFilesFailAndLeaveTheImageAlone) {
    using Mutation = std::function<void(Bytes&)>;
    struct Case {
        const char* name;
        Mutation mutate;
    };
    // Offsets from 14 on lie in the info header: 14 is its size, 18 the width, 22 the height, 26
    // the planes, 28 the bits per pixel, 30 the compression and 46 the number of colours. The
    // palette fills bytes 54 to 117, so a cut to 74 bytes leaves 5 of its 16 entries, and a pixel
    // offset of 62 points into it.
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"file header only", [](Bytes& b) { b.resize(14); }},
        {"wrong signature", [](Bytes& b) { b[0] = 'X'; }},
        {"info header cut", [](Bytes& b) { b.resize(30); }},
        {"pixel data one byte short", [](Bytes& b) { b.pop_back(); }},
        {"palette cut", [](Bytes& b) { b.resize(14 + 40 + 20); }},
        {"pixel offset past the end", [](Bytes& b) { Put32(b, 10, 100000); }},
        {"pixel offset inside the palette", [](Bytes& b) { Put32(b, 10, 14 + 40 + 8); }},
        {"header size 0", [](Bytes& b) { Put32(b, 14, 0); }},
        {"header size past the end", [](Bytes& b) { Put32(b, 14, 5000); }},
        {"width 0", [](Bytes& b) { Put32(b, 18, 0); }},
        {"negative width", [](Bytes& b) { Put32(b, 18, static_cast<std::uint32_t>(-5)); }},
        {"height 0", [](Bytes& b) { Put32(b, 22, 0); }},
        {"most negative height", [](Bytes& b) { Put32(b, 22, 0x80000000u); }},
        {"huge width", [](Bytes& b) { Put32(b, 18, 0x7FFFFFFF); }},
        {"two planes", [](Bytes& b) { Put16(b, 26, 2); }},
        {"3 bits per pixel", [](Bytes& b) { Put16(b, 28, 3); }},
        {"run-length compressed", [](Bytes& b) { Put32(b, 30, 2); }},
        {"17 colours for 4 bits", [](Bytes& b) { Put32(b, 46, 17); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = FourBitSample();
        c.mutate(file);
        KImage image;
        // The sample is 5 pixels wide, so 7 can only survive if the failed decoding never wrote to
        // the image.
        image.width = 7;
        EXPECT_FALSE(KBmpDecoder::DecodeFile(file.data(), file.size(), image));
        EXPECT_EQ(image.width, 7);
    }
}

TEST(IcoDecoder, MaskedPixelsBecomeTransparent) {
    // The mask hides only the top right pixel. Its test looks at the alpha alone and leaves its
    // colour open.
    const Bytes file = IcoFile(2, 4, kPalette16, {9, 10, 12, 15}, {0, 1, 0, 0});
    KImage image;
    ASSERT_TRUE(KIcoDecoder::Decode(file.data(), file.size(), image));
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels[0], kOpaque | 0xFF0000);
    EXPECT_EQ(image.pixels[1] >> 24, 0u);
    EXPECT_EQ(image.pixels[2], kOpaque | 0x0000FF);
    EXPECT_EQ(image.pixels[3], kOpaque | 0xFFFFFF);
}

TEST(IcoDecoder, BrokenDirectoriesFail) {
    const Bytes good = IcoFile(2, 4, kPalette16, {1, 2, 3, 4}, {0, 0, 0, 0});
    using Mutation = std::function<void(Bytes&)>;
    // Bytes 2 and 4 hold the type and the number of images; the first entry starts at 6, with the
    // image's size at 14 and its offset at 18. Fifty entries would need 6 + 50 * 16 = 806 bytes,
    // far more than the file has.
    const std::pair<const char*, Mutation> cases[] = {
        {"cut directory", [](Bytes& b) { b.resize(10); }},
        {"not an icon (type 2)", [](Bytes& b) { Put16(b, 2, 2); }},
        {"no images", [](Bytes& b) { Put16(b, 4, 0); }},
        {"more entries than bytes", [](Bytes& b) { Put16(b, 4, 50); }},
        {"image past the end", [](Bytes& b) { Put32(b, 6 + 12, 0xFFFFFF00u); }},
        {"image size past the end", [](Bytes& b) { Put32(b, 6 + 8, 0x7FFFFFFF); }},
        {"colour rows cut",
         [](Bytes& b) {
             // Two of the eight bytes of colour rows remain. The size in the directory is then
             // corrected to match, so the entry itself is consistent and the refusal has to come
             // from the missing rows.
             b.resize(22 + 40 + 64 + 2);
             Put32(b, 6 + 8, static_cast<std::uint32_t>(b.size() - 22));
         }},
    };
    for (const auto& [name, mutate] : cases) {
        SCOPED_TRACE(name);
        Bytes file = good;
        mutate(file);
        KImage image;
        EXPECT_FALSE(KIcoDecoder::Decode(file.data(), file.size(), image));
    }
}

} // namespace
