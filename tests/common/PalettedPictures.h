#pragma once
// Paletted PNGs made at test time, and those whose palette chunks break the
// format's rules: a palette after the picture data or a second one, none
// for a paletted picture, one of no entry, of more than 256 or not of
// whole entries. The reader refuses each, with its reason.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/LargePictures.h"

namespace VornaTest {

// A paletted PNG of w x h pixels at `depth` bits a pixel, with `entries`
// palette entries (entry i is red i, green 255 - i, blue 7 i), pixel (x, y)
// naming entry index(x, y). Each row takes the five filters in turn (the
// decoder unfilters the rows before it looks the entries up), and an
// interlaced picture comes in its seven passes. Empty when zlib fails.
template <class Index>
std::vector<uint8_t> PalettedPng(uint32_t w, uint32_t h, int depth, size_t entries, Index index, bool interlaced) {
    static const uint32_t kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static const uint32_t kWhole[1][4] = {{0, 0, 1, 1}};
    std::vector<uint8_t> raw;
    int filter = 0;
    for (const auto& pass : interlaced ? std::vector<const uint32_t*>(std::begin(kPasses), std::end(kPasses))
                                       : std::vector<const uint32_t*>{kWhole[0]}) {
        const uint32_t across = w > pass[0] ? (w - pass[0] + pass[2] - 1) / pass[2] : 0;
        const uint32_t down = h > pass[1] ? (h - pass[1] + pass[3] - 1) / pass[3] : 0;
        if (across == 0 || down == 0) continue;
        const size_t rowBytes = (size_t(across) * depth + 7) / 8;
        std::vector<uint8_t> previous(rowBytes, 0);
        for (uint32_t py = 0; py < down; ++py) {
            std::vector<uint8_t> row(rowBytes, 0);
            for (uint32_t px = 0; px < across; ++px) {
                const size_t bit = size_t(px) * depth;
                row[bit / 8] |= uint8_t(index(pass[0] + px * pass[2], pass[1] + py * pass[3]) << (8 - depth - bit % 8));
            }
            raw.push_back(uint8_t(filter));
            for (size_t i = 0; i < rowBytes; ++i) {
                const int a = i > 0 ? row[i - 1] : 0, b = previous[i], c = i > 0 ? previous[i - 1] : 0;
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                const int predicted[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
                raw.push_back(uint8_t(row[i] - predicted[filter]));
            }
            previous = row;
            filter = (filter + 1) % 5;
        }
    }
    std::vector<uint8_t> packed(compressBound(uLong(raw.size())));
    uLongf packedSize = uLongf(packed.size());
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
    packed.resize(packedSize);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, header, palette;
    detail::PutBe32(header, w);
    detail::PutBe32(header, h);
    header.insert(header.end(), {uint8_t(depth), 3, 0, 0, uint8_t(interlaced ? 1 : 0)});
    for (size_t i = 0; i < entries; ++i) palette.insert(palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(7 * i)});
    detail::PngChunk(out, "IHDR", header);
    detail::PngChunk(out, "PLTE", palette);
    detail::PngChunk(out, "IDAT", packed);
    detail::PngChunk(out, "IEND", {});
    return out;
}

// Where the first chunk of a PNG of that type begins (its length), or the
// file's size when it has none.
inline size_t PngChunkAt(const std::vector<uint8_t>& png, const char* type) {
    for (size_t at = 8; at + 8 <= png.size();) {
        if (std::memcmp(&png[at + 4], type, 4) == 0) return at;
        at += 12 + (size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3]);
    }
    return png.size();
}

// The PNG with a chunk of `type` holding `data` put before its first chunk
// of type `before`.
inline std::vector<uint8_t> WithPngChunk(std::vector<uint8_t> png, const char* before, const char* type,
                                         const std::vector<uint8_t>& data) {
    std::vector<uint8_t> chunk;
    detail::PngChunk(chunk, type, data);
    png.insert(png.begin() + std::ptrdiff_t(PngChunkAt(png, before)), chunk.begin(), chunk.end());
    return png;
}

// The PNG without its first chunk of that type.
inline std::vector<uint8_t> WithoutPngChunk(std::vector<uint8_t> png, const char* type) {
    const size_t at = PngChunkAt(png, type);
    if (at == png.size()) return png;
    const size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
    png.erase(png.begin() + std::ptrdiff_t(at), png.begin() + std::ptrdiff_t(at + 12 + length));
    return png;
}

// The PNG with the data of its first chunk of that type replaced.
inline std::vector<uint8_t> WithPngChunkData(const std::vector<uint8_t>& png, const char* type,
                                             const std::vector<uint8_t>& data) {
    const size_t at = PngChunkAt(png, type);
    if (at == png.size()) return png;
    const size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
    std::vector<uint8_t> out(png.begin(), png.begin() + std::ptrdiff_t(at));
    detail::PngChunk(out, type, data);
    out.insert(out.end(), png.begin() + std::ptrdiff_t(at + 12 + length), png.end());
    return out;
}

// Paletted PNGs of 13 x 11 pixels whose pixels name entries past their
// palette (entry (x + y) % 16, within what the depth can name) and that
// have an empty palette after their data: the decoder took the last
// palette's length, 0, as no palette to check the pixels against, and
// looked the entries up in its table of the first palette, showing its
// stack past it. Then the other palettes the format does not allow.
inline std::vector<RefusedPicture> PaletteFaults() {
    auto past = [](int depth) {
        return [depth](uint32_t x, uint32_t y) { return int((x + y) % 16) & ((1 << depth) - 1); };
    };
    auto lateEmpty = [](std::vector<uint8_t> png) { return WithPngChunk(std::move(png), "IEND", "PLTE", {}); };
    const std::vector<uint8_t> png = PalettedPng(13, 11, 8, 2, past(1), false);
    auto palette = [](size_t bytes) {
        std::vector<uint8_t> p(bytes);
        for (size_t i = 0; i < bytes; ++i) p[i] = uint8_t(i * 5);
        return p;
    };
    const char* const late = "PNG palette chunk after the image data";
    return {
        {"8 bits, palette of 2, an empty palette after the data", "png",
         lateEmpty(PalettedPng(13, 11, 8, 2, past(8), false)), late},
        {"1 bit, palette of 1, an empty palette after the data", "png",
         lateEmpty(PalettedPng(13, 11, 1, 1, past(1), true)), late},
        {"4 bits, palette of 3, an empty palette after the data", "png",
         lateEmpty(PalettedPng(13, 11, 4, 3, past(4), false)), late},
        {"a palette of 2 after the data", "png", WithPngChunk(png, "IEND", "PLTE", palette(6)), late},
        {"a second palette before the data", "png", WithPngChunk(png, "IDAT", "PLTE", palette(6)),
         "PNG second palette chunk"},
        {"an empty second palette before the data", "png", WithPngChunk(png, "IDAT", "PLTE", {}),
         "PNG second palette chunk", true},
        {"no palette", "png", WithoutPngChunk(png, "PLTE"), "PNG palette missing", true},
        {"the palette after the data alone", "png",
         WithPngChunk(WithoutPngChunk(png, "PLTE"), "IEND", "PLTE", palette(6)), "PNG palette missing", true},
        {"a palette of 0 entries", "png", WithPngChunkData(png, "PLTE", {}), "PNG palette of 0 entries", true},
        {"a palette of 257 entries", "png", WithPngChunkData(png, "PLTE", palette(3 * 257)),
         "PNG palette of 257 entries", true},
        {"a palette of 100 bytes", "png", WithPngChunkData(png, "PLTE", palette(100)),
         "PNG palette of 100 bytes, not whole entries of 3", true},
        // A colour picture may carry a palette (a suggestion for screens of
        // few colours); the decoder refuses one it cannot take only when it
        // reads the pixels.
        {"rgb with a palette of 257 entries", "png",
         WithPngChunk(RepeatedRowPng(8, 8, false), "IDAT", "PLTE", palette(3 * 257)), "PNG palette of 257 entries"},
        {"rgb with a second palette", "png",
         WithPngChunk(WithPngChunk(RepeatedRowPng(8, 8, false), "IDAT", "PLTE", palette(6)), "IDAT", "PLTE",
                      palette(6)),
         "PNG second palette chunk"},
    };
}

} // namespace VornaTest
