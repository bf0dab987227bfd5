#pragma once
// Small files of large pictures, made at test time: a PNG whose rows repeat
// its first (tens of kilobytes for 4096 x 4096 pixels), and the headers of a
// baseline JPEG with no scan data behind them, which the decoder reads as a
// whole picture of the size the header gives; and two that cost the decoder
// far more than their pixels: a progressive JPEG of many empty scans, and a
// PNG whose data inflates to more than its pixels.
#include <stb/stb_image_write.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ScriptedJpegs.h"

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
// A w x h PNG of 8-bit RGB or RGBA whose filtered rows are `raw`, packed
// at zlib's `level`. Empty when zlib fails.
inline std::vector<uint8_t> PackedPng(uint32_t w, uint32_t h, bool alpha, const std::vector<uint8_t>& raw,
                                      int level) {
    std::vector<uint8_t> packed(compressBound(uLong(raw.size())));
    uLongf packedSize = uLongf(packed.size());
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), level) != Z_OK) return {};
    packed.resize(packedSize);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    PutBe32(header, w);
    PutBe32(header, h);
    header.insert(header.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});
    PngChunk(out, "IHDR", header);
    PngChunk(out, "IDAT", packed);
    PngChunk(out, "IEND", {});
    return out;
}
} // namespace detail

// A w x h RGB PNG of a picture, as a paint program writes one: smooth
// shading with a grain of noise on it, so that no two rows are alike, each
// row under the Paeth filter and the data packed at zlib's level 7. Its
// load is what a large picture of the game's costs (the rows of
// RepeatedRowPng cost the decoder far less). Empty when zlib fails.
inline std::vector<uint8_t> PicturePng(uint32_t w, uint32_t h) {
    const size_t row = 1 + size_t(w) * 3;
    std::vector<uint8_t> pixels(size_t(w) * 3 * h);
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 28) - 8;
            uint8_t* p = &pixels[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(std::clamp(int((x * 255) / std::max(1u, w - 1)) + grain, 0, 255));
            p[1] = uint8_t(std::clamp(int((y * 255) / std::max(1u, h - 1)) + grain, 0, 255));
            p[2] = uint8_t(std::clamp(int(((x + y) * 127) / std::max(1u, w + h - 2)) + 64 + grain, 0, 255));
        }
    std::vector<uint8_t> raw(row * h);
    const size_t stride = size_t(w) * 3;
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* out = &raw[size_t(y) * row];
        out[0] = 4; // Paeth
        const uint8_t* cur = &pixels[size_t(y) * stride];
        const uint8_t* up = y > 0 ? cur - stride : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= 3 ? cur[i - 3] : 0, b = up ? up[i] : 0, c = (up && i >= 3) ? up[i - 3] : 0;
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            out[1 + i] = uint8_t(cur[i] - predicted);
        }
    }
    return detail::PackedPng(w, h, false, raw, 7);
}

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
    return detail::PackedPng(w, h, alpha, raw, 9);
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

// A progressive colour JPEG of w x h pixels made of `scans` empty scans:
// the tables and frame header, then the header of a first DC scan of all
// components again and again with no coded data behind any (fourteen bytes
// each), then the end marker. The decoder goes over every block of the
// picture for each scan; the reader takes the first and refuses the file
// for its second (first bits of a coefficient coded again), after the
// count of its scans. Empty when the writer fails.
inline std::vector<uint8_t> EmptyScansJpeg(uint16_t w, uint16_t h, size_t scans) {
    std::vector<uint8_t> out = BareJpegHeaders(w, h);
    if (out.size() < 2 + 14) return {};
    out.resize(out.size() - 2); // the end marker
    // The last segment is the scan header: every component, all 64
    // coefficients; a first DC scan has the band 0..0.
    std::vector<uint8_t> scan(out.end() - 14, out.end());
    if (scan[0] != 0xFF || scan[1] != 0xDA || scan[3] != 12) return {};
    scan[12] = 0;
    out.resize(out.size() - 14);
    for (size_t at = 2; at + 4 <= out.size();) {
        if (out[at + 1] == 0xC0) out[at + 1] = 0xC2; // progressive
        at += 2 + (size_t(out[at + 2]) << 8 | out[at + 3]);
    }
    out.reserve(out.size() + scans * scan.size() + 2);
    for (size_t i = 0; i < scans; ++i) out.insert(out.end(), scan.begin(), scan.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// The file behind `count` bytes of 0xFF: the fill bytes a JPEG decoder
// passes over before any marker, its start marker too.
inline std::vector<uint8_t> BehindFillBytes(const std::vector<uint8_t>& file, size_t count) {
    std::vector<uint8_t> out(count, 0xFF);
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

// A w x h RGBA PNG whose picture data inflates to `inflated` zero bytes,
// whatever its pixels need (all their bytes, filter bytes included, are 0:
// transparent black). The stream repeats one compressed mebibyte of zeros
// (about a kilobyte), so a gigabyte of data takes a megabyte of file and no
// time to make; `cut` leaves that many bytes off the stream's end (its sum
// is the last 4). Empty when zlib fails.
inline std::vector<uint8_t> InflatingPng(uint32_t w, uint32_t h, uint64_t inflated, bool interlaced = false,
                                         size_t cut = 0) {
    constexpr size_t kPiece = size_t(1) << 20;
    std::vector<uint8_t> zeros(kPiece, 0);
    // One mebibyte compressed and flushed so the next copy needs nothing
    // before it: the zlib header, then the piece.
    auto compressed = [&](size_t n, std::vector<uint8_t>& to) {
        z_stream z{};
        if (deflateInit(&z, 9) != Z_OK) return false;
        to.resize(deflateBound(&z, uLong(n)) + 64);
        z.next_in = zeros.data();
        z.avail_in = uInt(n);
        z.next_out = to.data();
        z.avail_out = uInt(to.size());
        const int rc = deflate(&z, Z_FULL_FLUSH);
        to.resize(to.size() - z.avail_out);
        deflateEnd(&z);
        return rc == Z_OK && z.avail_in == 0;
    };
    std::vector<uint8_t> piece, tail;
    const size_t whole = size_t(inflated / kPiece), rest = size_t(inflated % kPiece);
    if (!compressed(kPiece, piece) || (rest > 0 && !compressed(rest, tail))) return {};
    if (rest == 0) tail.assign(piece.begin(), piece.begin() + 2);
    std::vector<uint8_t> stream(piece.begin(), piece.begin() + 2);
    stream.reserve(2 + whole * (piece.size() - 2) + tail.size() + 6);
    for (size_t i = 0; i < whole; ++i) stream.insert(stream.end(), piece.begin() + 2, piece.end());
    stream.insert(stream.end(), tail.begin() + 2, tail.end());
    stream.insert(stream.end(), {0x03, 0x00}); // the last block, empty
    // The sum of zeros: 1 in the low half, the count in the high one.
    detail::PutBe32(stream, uint32_t(inflated % 65521u) << 16 | 1u);
    stream.resize(stream.size() - std::min(cut, stream.size()));
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    detail::PutBe32(header, w);
    detail::PutBe32(header, h);
    header.insert(header.end(), {8, 6, 0, 0, uint8_t(interlaced ? 1 : 0)});
    detail::PngChunk(out, "IHDR", header);
    detail::PngChunk(out, "IDAT", stream);
    detail::PngChunk(out, "IEND", {});
    return out;
}

// A picture file the reader refuses, with its reason.
struct RefusedPicture {
    const char* name;
    const char* extension; // of a file holding it
    std::vector<uint8_t> bytes;
    const char* reason; // the reader's, as the refusal gives it
    // Refused by the read of its header already, as a short BMP or TGA is,
    // so that the texture's failure line is the one of a header not read.
    bool headerRefused = false;
};

// Pictures that cost the decoder far more than their pixels, one of each
// kind, small enough to make and refuse in a test: a 16 x 16 JPEG of one
// scan more than the reader takes, alone and behind a fill byte, 4096 x 4096
// JPEGs of 4 components whose empty scans would have the decoder go over
// the picture again and again (256 sequential scans of every component, 4
// KB; a DC scan and 4,095 identical refinements, 64 KB), a 1 x 1 PNG whose
// data inflates to 64 MiB (a 64 KB file), an HDR file cut inside its first
// run-length row (the decoder would read on for good) and a PPM header of 17
// bytes claiming 4096 x 4096 pixels (48 MiB of whatever the decoder's fresh
// buffer held).
inline std::vector<RefusedPicture> CostlyPictures() {
    return {
        {"jpeg of 4097 empty scans", "jpg", EmptyScansJpeg(16, 16, 4097), "JPEG of 4097 scans, at most 4096"},
        {"jpeg of 4097 empty scans behind a fill byte", "jpg", BehindFillBytes(EmptyScansJpeg(16, 16, 4097), 1),
         "JPEG of 4097 scans, at most 4096"},
        {"jpeg of 256 sequential scans of every component", "jpg",
         ScriptedJpeg({4096, 4096, 4, false, RepeatedSequentialScript(4, 256), false}),
         "JPEG scan 2 names component 1 again in a sequential frame"},
        {"jpeg of a DC scan and 4095 identical refinements", "jpg",
         ScriptedJpeg({4096, 4096, 4, true, RepeatedRefinementScript(4, 4095), false}),
         "JPEG scan 3 refines coefficient 0 of component 1 from bit position 1, which an earlier scan left at 0"},
        // One pixel's row: a filter byte and four bytes.
        {"png of 64 MiB of data", "png", InflatingPng(1, 1, uint64_t(64) << 20),
         "PNG data past the 5 bytes its pixels need"},
        {"hdr cut inside its first row", "hdr",
         [] {
             const std::string text = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n\x02\x02";
             std::vector<uint8_t> b(text.begin(), text.end());
             b.insert(b.end(), {0x00, 0x08});
             return b;
         }(),
         "HDR pixel data ending inside row 1 of 1"},
        {"ppm header claiming 4096 x 4096", "ppm",
         [] {
             const std::string text = "P6 4096 4096 255\n";
             return std::vector<uint8_t>(text.begin(), text.end());
         }(),
         "image file too short for its size", true},
    };
}

} // namespace VornaTest
