#pragma once
// Small files of large pictures, made at test time: a PNG whose rows repeat
// its first (tens of kilobytes for 4096 x 4096 pixels), and the headers of a
// baseline JPEG with no scan data behind them, which the decoder reads as a
// whole picture of the size the header gives.
#include <stb/stb_image_write.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace VornaTest {

namespace detail {
inline void PutBe32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void PngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBe32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBe32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}
} // namespace detail

// A w x h PNG, RGBA or RGB: the first row runs through the colours (x on red
// and green, 255 - x on blue, alpha falling every 16 pixels); every other
// row is stored as "same as the row above". Empty when zlib fails.
inline std::vector<uint8_t> RepeatedRowPng(uint32_t w, uint32_t h, bool alpha) {
    const size_t channels = alpha ? 4 : 3;
    const size_t row = 1 + size_t(w) * channels;
    std::vector<uint8_t> raw(row * h, 0);
    for (uint32_t x = 0; x < w; ++x) {
        uint8_t* p = &raw[1 + size_t(x) * channels];
        p[0] = uint8_t(x);
        p[1] = uint8_t(x * 3);
        p[2] = uint8_t(255 - x);
        if (alpha) p[3] = uint8_t(255 - (x / 16) * 16);
    }
    for (uint32_t y = 1; y < h; ++y) raw[size_t(y) * row] = 2; // the "up" filter, all differences 0
    std::vector<uint8_t> packed(compressBound(uLong(raw.size())));
    uLongf packedSize = uLongf(packed.size());
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
    packed.resize(packedSize);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    detail::PutBe32(header, w);
    detail::PutBe32(header, h);
    header.insert(header.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});
    detail::PngChunk(out, "IHDR", header);
    detail::PngChunk(out, "IDAT", packed);
    detail::PngChunk(out, "IEND", {});
    return out;
}

// The tables, frame header and scan header of a colour JPEG of w x h
// pixels, a few hundred bytes, with the scan's data left out: the end
// marker follows the scan header. Empty when the writer fails.
inline std::vector<uint8_t> BareJpegHeaders(uint16_t w, uint16_t h) {
    std::vector<uint8_t> small;
    std::vector<uint8_t> pixels(16 * 16 * 3, 0x80);
    auto append = [](void* context, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(context);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    if (!stbi_write_jpg_to_func(append, &small, 16, 16, 3, pixels.data(), 90)) return {};
    // Walk the markers: patch the frame's size, stop after the scan header.
    size_t at = 2;
    while (at + 4 <= small.size() && small[at] == 0xFF) {
        const uint8_t marker = small[at + 1];
        const size_t length = size_t(small[at + 2]) << 8 | small[at + 3];
        if (marker == 0xC0 && at + 9 <= small.size()) {
            small[at + 5] = uint8_t(h >> 8);
            small[at + 6] = uint8_t(h);
            small[at + 7] = uint8_t(w >> 8);
            small[at + 8] = uint8_t(w);
        }
        at += 2 + length;
        if (marker == 0xDA && at <= small.size()) {
            small.resize(at);
            small.insert(small.end(), {0xFF, 0xD9});
            return small;
        }
    }
    return {};
}

} // namespace VornaTest
