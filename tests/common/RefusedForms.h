#pragma once
// Picture files of forms the reader does not read, made at test time: PNGs
// that end before their end chunk, BMPs of headers and compressions the
// decoder does not know, BMP palettes of no entry or more than 256. The
// decoders refuse each without naming what the file holds ("no reason
// given", "unknown image type", "invalid"); the reader names it. And BMPs
// cut short by up to their palette's size, or whose pixels begin past
// their end, which the decoder read without a word, their missing rows the
// palette's first colour: the reader refuses them as it refuses a BMP cut
// shorter.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/LargePictures.h"
#include "common/OversizedImages.h"
#include "common/PalettedPictures.h"

namespace VornaTest {

// A BMP of 4 x 2 pixels at `bpp` bits with a header of `headerBytes`
// bytes (12, the oldest, gives sizes of 16 bits and palette entries of 3
// bytes and has no compression field; 16 ends after the bits a pixel),
// `entries` palette entries (entry i is blue i, green 2 i, red 255 - i),
// then `pixels` as the file holds them.
inline std::vector<uint8_t> FormBmp(uint32_t headerBytes, uint16_t bpp, uint32_t compression, size_t entries,
                                    const std::vector<uint8_t>& pixels) {
    using namespace detail;
    const bool core = headerBytes == 12;
    const size_t entryBytes = core ? 3 : 4, offset = 14 + headerBytes + entryBytes * entries;
    std::vector<uint8_t> b = {'B', 'M'};
    Le32(b, uint32_t(offset + pixels.size()));
    Le32(b, 0);
    Le32(b, uint32_t(offset));
    Le32(b, headerBytes);
    if (core) {
        Le16(b, 4), Le16(b, 2);
    } else {
        Le32(b, 4), Le32(b, 2);
    }
    Le16(b, 1);
    Le16(b, bpp);
    if (headerBytes >= 20) Le32(b, compression);
    b.resize(14 + headerBytes, 0);
    for (size_t i = 0; i < entries; ++i) {
        b.insert(b.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(255 - i)});
        if (!core) b.push_back(0);
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// The file without its last `bytes` bytes.
inline std::vector<uint8_t> CutBy(std::vector<uint8_t> file, size_t bytes) {
    file.resize(file.size() - bytes);
    return file;
}

// The rows of a 4 x 2 BMP at 8 bits a pixel, bottom up: entries 0 1 0 1,
// then 1 1 0 0.
inline std::vector<uint8_t> FormBmpPixels8() { return {0, 1, 0, 1, 1, 1, 0, 0}; }

// Pictures of forms the reader refuses, each with what the file holds.
inline std::vector<RefusedPicture> RefusedForms() {
    const std::vector<uint8_t> rgb = RepeatedRowPng(8, 8, false);
    const std::vector<uint8_t> paletted =
        PalettedPng(13, 11, 8, 2, [](uint32_t x, uint32_t y) { return int((x + y) % 2); }, false);
    const char* const cut = "PNG file ends before IEND";
    // Run-length rows of 4 pixels: a run of 2 of entry 1 and 2 of entry 0,
    // the end of the row; a run of 4 of entry 1; the end of the picture.
    const std::vector<uint8_t> rle8 = {2, 1, 2, 0, 0, 0, 4, 1, 0, 1};
    const std::vector<uint8_t> rle4 = {4, 0x10, 0, 0, 4, 0x11, 0, 1};
    const std::vector<uint8_t> rgbPixels(4 * 3 * 2, 0x5A);
    return {
        {"rgb png without its end chunk", "png", WithoutPngChunk(rgb, "IEND"), cut},
        {"rgb png cut inside its end chunk's type", "png", std::vector<uint8_t>(rgb.begin(), rgb.end() - 6), cut},
        // The decoder reads a paletted PNG's chunks up to its data for the
        // header already.
        {"paletted png cut after its palette", "png",
         std::vector<uint8_t>(paletted.begin(), paletted.begin() + std::ptrdiff_t(PngChunkAt(paletted, "IDAT"))),
         cut, true},
        {"bmp of run-length pixels of 8 bits", "bmp", FormBmp(40, 8, 1, 2, rle8),
         "BMP run-length compression (RLE8) is not read", true},
        {"bmp of run-length pixels of 4 bits", "bmp", FormBmp(40, 4, 2, 2, rle4),
         "BMP run-length compression (RLE4) is not read", true},
        {"bmp of the 124-byte header, run-length pixels of 8 bits", "bmp", FormBmp(124, 8, 1, 2, rle8),
         "BMP run-length compression (RLE8) is not read", true},
        {"bmp of JPEG pixels", "bmp", FormBmp(40, 24, 4, 0, {0xFF, 0xD8, 0xFF, 0xD9}),
         "BMP compression 4 is not read", true},
        {"bmp of the 16-byte header", "bmp", FormBmp(16, 24, 0, 0, rgbPixels),
         "BMP OS/2 header of 16 bytes is not read", true},
        {"bmp of the 64-byte header", "bmp", FormBmp(64, 8, 0, 2, FormBmpPixels8()),
         "BMP OS/2 header of 64 bytes is not read", true},
        {"bmp of the 52-byte header", "bmp", FormBmp(52, 24, 0, 0, rgbPixels), "BMP header of 52 bytes is not read",
         true},
        {"bmp, palette of 257 entries", "bmp", FormBmp(40, 8, 0, 257, FormBmpPixels8()), "BMP palette of 257 entries"},
        {"bmp of the 108-byte header, palette of 257 entries", "bmp", FormBmp(108, 8, 0, 257, FormBmpPixels8()),
         "BMP palette of 257 entries"},
        {"bmp of the oldest header, palette of 300 entries", "bmp", FormBmp(12, 8, 0, 300, FormBmpPixels8()),
         "BMP palette of 300 entries"},
        {"bmp of 8 bits without a palette", "bmp", FormBmp(40, 8, 0, 0, FormBmpPixels8()),
         "BMP palette of 0 entries"},
        {"bmp cut short by its palette's size", "bmp", CutBy(FormBmp(40, 8, 0, 2, FormBmpPixels8()), 2 * 4),
         "image file too short for its size", true},
        {"bmp of the oldest header cut short by its palette's size", "bmp",
         CutBy(FormBmp(12, 8, 0, 2, FormBmpPixels8()), 2 * 3), "image file too short for its size", true},
        {"bmp of 1 bit whose pixels begin past its end", "bmp", CutBy(FormBmp(40, 1, 0, 2, {}), 2),
         "image file too short for its size", true},
        {"bmp of 4 bits whose pixels begin past its end", "bmp", CutBy(FormBmp(40, 4, 0, 16, {}), 10),
         "image file too short for its size", true},
    };
}

} // namespace VornaTest
