#pragma once
// Small image files whose headers claim more pixels than any texture may
// have, one for each kind of file the image reader takes, made at test time.
// Each is a header of a few dozen bytes with no pixel data behind it, so a
// reader that trusts the header before decoding reserves the claimed size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace VornaTest {

struct OversizedImage {
    const char* name;
    const char* extension; // of a file holding it
    std::vector<uint8_t> bytes;
    unsigned width, height, depth; // as the header claims
};

namespace detail {
inline void Le16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Le32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void Be16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void Be32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void Text(std::vector<uint8_t>& b, const std::string& t) { b.insert(b.end(), t.begin(), t.end()); }
} // namespace detail

// The signature and IHDR chunk of an RGBA PNG of w x h pixels.
inline std::vector<uint8_t> PngHeader(uint32_t w, uint32_t h) {
    using namespace detail;
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Be32(b, 13);
    Text(b, "IHDR");
    Be32(b, w);
    Be32(b, h);
    b.insert(b.end(), {8, 6, 0, 0, 0});
    Be32(b, 0); // the reader does not check chunk sums
    return b;
}

// A baseline JPEG's start and frame header: w x h pixels, three components.
inline std::vector<uint8_t> JpgHeader(uint16_t w, uint16_t h) {
    using namespace detail;
    std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xC0};
    Be16(b, 17);
    b.push_back(8);
    Be16(b, h);
    Be16(b, w);
    b.push_back(3);
    for (uint8_t id = 1; id <= 3; ++id) b.insert(b.end(), {id, 0x11, 0});
    return b;
}

// The two headers of a 24-bit BMP (a negative height is stored top down).
inline std::vector<uint8_t> BmpHeader(int32_t w, int32_t h) {
    using namespace detail;
    std::vector<uint8_t> b = {'B', 'M'};
    Le32(b, 54);
    Le32(b, 0);
    Le32(b, 54);
    Le32(b, 40);
    Le32(b, uint32_t(w));
    Le32(b, uint32_t(h));
    Le16(b, 1);
    Le16(b, 24);
    for (int i = 0; i < 6; ++i) Le32(b, 0);
    return b;
}

// The 18-byte header of an uncompressed 24-bit TGA.
inline std::vector<uint8_t> TgaHeader(uint16_t w, uint16_t h) {
    using namespace detail;
    std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Le16(b, w);
    Le16(b, h);
    b.insert(b.end(), {24, 0});
    return b;
}

// The 128-byte header of an A8R8G8B8 DDS; a depth above 1 makes a volume.
inline std::vector<uint8_t> DdsHeader(uint32_t w, uint32_t h, uint32_t depth) {
    std::vector<uint8_t> b(128, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    std::memcpy(&b[0], "DDS ", 4);
    put(4, 124);
    put(8, 0x1007u | (depth > 1 ? 0x800000u : 0u));
    put(12, h);
    put(16, w);
    put(24, depth);
    put(76, 32);
    put(80, 0x41u);
    put(88, 32);
    put(92, 0xFF0000u);
    put(96, 0xFF00u);
    put(100, 0xFFu);
    put(104, 0xFF000000u);
    put(108, 0x1000u);
    put(112, depth > 1 ? 0x200000u : 0u);
    return b;
}

// A GIF's logical screen of w x h pixels.
inline std::vector<uint8_t> GifHeader(uint16_t w, uint16_t h) {
    using namespace detail;
    std::vector<uint8_t> b;
    Text(b, "GIF89a");
    Le16(b, w);
    Le16(b, h);
    b.insert(b.end(), {0, 0, 0});
    return b;
}

// The header of an RGB, 8 bits a channel PSD.
inline std::vector<uint8_t> PsdHeader(uint32_t w, uint32_t h) {
    using namespace detail;
    std::vector<uint8_t> b;
    Text(b, "8BPS");
    Be16(b, 1);
    b.insert(b.end(), 6, 0);
    Be16(b, 3);
    Be32(b, h);
    Be32(b, w);
    Be16(b, 8);
    Be16(b, 3);
    return b;
}

inline std::vector<uint8_t> TextHeader(const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); }

// One header per kind of file, each claiming more than 4096 pixels on one
// side (the PNG the 16,384 x 8,192 of a hostile map picture), none of them
// a kilobyte long.
inline std::vector<OversizedImage> OversizedImages() {
    return {
        {"png 16384 x 8192", "png", PngHeader(16384, 8192), 16384, 8192, 1},
        {"png one pixel too high", "png", PngHeader(16, 4097), 16, 4097, 1},
        {"jpg 16384 x 8192", "jpg", JpgHeader(16384, 8192), 16384, 8192, 1},
        {"bmp 5000 wide", "bmp", BmpHeader(5000, 10), 5000, 10, 1},
        {"top-down bmp 5000 high", "bmp", BmpHeader(10, -5000), 10, 5000, 1},
        {"tga 4097 wide", "tga", TgaHeader(4097, 2), 4097, 2, 1},
        {"dds 8192 x 8192", "dds", DdsHeader(8192, 8192, 1), 8192, 8192, 1},
        {"dds volume 5000 deep", "dds", DdsHeader(4, 4, 5000), 4, 4, 5000},
        {"gif 20000 wide", "gif", GifHeader(20000, 8), 20000, 8, 1},
        {"psd 9000 high", "psd", PsdHeader(8, 9000), 8, 9000, 1},
        {"ppm 6000 wide", "ppm", TextHeader("P6\n6000 4\n255\n"), 6000, 4, 1},
        {"hdr 5000 high", "hdr", TextHeader("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 5000 +X 4\n"), 4, 5000, 1},
    };
}

} // namespace VornaTest
