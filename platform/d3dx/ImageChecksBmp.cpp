// A BMP's checks (see ImageChecks.h).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx/ImageChecks.h"

namespace Platform {

// The decoder reads the pixels from where the file says they begin (past
// the header, any colour masks and the palette), row by row, each row
// padded to four bytes, and the last row up to its last pixel: its padding
// may be missing. Past the file's end it reads zeros, so a file shorter
// than that showed its missing pixels as zeros (with a palette, its first
// colour) and said nothing. Pixels said to begin inside the header are
// counted from the header's end (such a palette is refused later: its
// pixels name no entry of it).
size_t BmpLeastFileBytes(const BYTE* data, size_t size, int w, int h) {
    const size_t headerBytes = size < 18 ? 0 : Read32(data + 14);
    if (size < (headerBytes == 12 ? 26u : 30u))
        return 30;
    const BYTE* bits = data + (headerBytes == 12 ? 24 : 28);
    const size_t bpp = std::max<size_t>(1, size_t(bits[0]) | size_t(bits[1]) << 8);
    const size_t pixelsAt = std::max<size_t>(Read32(data + 10), 14 + headerBytes);
    const size_t rowBytes = (size_t(w) * bpp + 7) / 8, paddedRow = (rowBytes + 3) / 4 * 4;
    return pixelsAt + (size_t(h) - 1) * paddedRow + rowBytes;
}

// The oldest header: 12 bytes after the file's 14, sizes of 16 bits, then
// palette entries of 3 bytes; the later ones give 4 bytes an entry after a
// header of 40 bytes or more.
constexpr uint32_t kCoreHeaderBytes = 12, kInfoHeaderBytes = 40;
constexpr size_t kPaletteAt = 14 + kCoreHeaderBytes, kInfoPaletteAt = 14 + kInfoHeaderBytes;

namespace {

// The header sizes the decoder reads: the oldest, the 40-byte one, the
// 56-byte one with its colour masks, and the two later ones of 108 and 124
// bytes with colour space fields.
bool HeaderSizeRead(uint32_t headerBytes) {
    return headerBytes == kCoreHeaderBytes || headerBytes == kInfoHeaderBytes || headerBytes == 56 ||
           headerBytes == 108 || headerBytes == 124;
}

// The compression field of every header but the oldest: pixels as they
// are, in run-length form of 8 or 4 bits, or as colour masks say.
constexpr uint32_t kRle8 = 1, kRle4 = 2, kBitFields = 3;

// The entries of a BMP's palette as the decoder counts them, given where
// its pixels begin: as many as fit between the header and the pixels, in
// the decoder's 32-bit reckoning that wraps; negative when the pixels begin
// inside the header. The oldest header's entries are of 3 bytes (the
// decoder miscounts them and is handed such a file with the 40-byte
// header: BmpWithInfoHeader); an offset past 2 GB the decoder refuses.
int64_t PaletteEntries(uint32_t offset, uint32_t headerBytes) {
    if (headerBytes != kCoreHeaderBytes)
        return int32_t(offset - 14u - headerBytes) >> 2;
    return offset < kPaletteAt || offset > uint32_t(INT32_MAX) ? -1 : int64_t(offset - kPaletteAt) / 3;
}

} // namespace

// The decoder's header read gives one reason for all it refuses, so the
// forms it never reads are named from the file: a header of a size it does
// not know (the OS/2 ones of 16 and 64 bytes among them), pixels compressed
// in run-length form or any way but by colour masks. What is not in the
// file is not named: a file too short for the field keeps the decoder's
// reason, as does a header of a known size the decoder refuses for another
// field (planes other than 1, colour masks it cannot take).
bool BmpHeaderReadable(const BYTE* data, size_t size, std::string& error) {
    if (size < 18)
        return true;
    const uint32_t headerBytes = Read32(data + 14);
    if (!HeaderSizeRead(headerBytes)) {
        const bool os2 = headerBytes == 16 || headerBytes == 64;
        error = std::string(os2 ? "BMP OS/2 header of " : "BMP header of ") + std::to_string(headerBytes) +
                " bytes is not read";
        return false;
    }
    if (headerBytes == kCoreHeaderBytes || size < 34)
        return true;
    const uint32_t compression = Read32(data + 30);
    if (compression == kRle8 || compression == kRle4) {
        error = std::string("BMP run-length compression (") + (compression == kRle8 ? "RLE8" : "RLE4") +
                ") is not read";
        return false;
    }
    if (compression > kBitFields) {
        error = "BMP compression " + std::to_string(compression) + " is not read";
        return false;
    }
    return true;
}

// The decoder counts a palette by the room between the header and the
// pixels and refuses one of no entry or more than 256 at 1 to 15 bits a
// pixel, without saying so; here the count is named as the file gives it.
// A palette ending before it begins is left to the pixels' walk
// (BmpPixelsWithinPalette). The header must be one the decoder reads.
bool BmpPaletteCountValid(const BYTE* data, size_t size, std::string& error) {
    if (size < 18)
        return true;
    const uint32_t offset = Read32(data + 10), headerBytes = Read32(data + 14);
    const bool core = headerBytes == kCoreHeaderBytes;
    if (!HeaderSizeRead(headerBytes) || size < (core ? 26u : 30u))
        return true;
    const size_t bpp = data[core ? 24 : 28] | size_t(data[core ? 25 : 29]) << 8;
    if (bpp >= 16)
        return true;
    const int64_t entries = PaletteEntries(offset, headerBytes);
    if (entries != 0 && entries <= 256)
        return true;
    error = "BMP palette of " + std::to_string(entries) + " entries";
    return false;
}

// The palette of a BMP with the oldest header holds as many 3-byte entries
// as fit between the header and the pixels. The decoder counts them as if
// the header were 24 bytes long, four entries short of the file's, and
// reads the pixels naming the last four from its stack; so the reader hands
// it such a file as the same picture with the 40-byte header, its entries
// widened to 4 bytes and the offset of the pixels moved past them, with the
// bytes between palette and pixels kept. A palette of more than 256 entries,
// which the decoder refuses, comes as a header claiming 257 and nothing
// after it; a palette ending before it begins (the pixels' offset inside
// the header) as one of a negative count, which the pixels' walk refuses
// (BmpPixelsWithinPalette). Past the file's end the palette's entries read
// as zeros, as the decoder reads them, and only the pixels' bytes the
// decoder reads are copied.
std::vector<BYTE> BmpWithInfoHeader(const BYTE* data, size_t size) {
    if (size < kPaletteAt || Read32(data + 14) != kCoreHeaderBytes)
        return {};
    const uint32_t offset = Read32(data + 10);
    const size_t width = data[18] | size_t(data[19]) << 8, height = data[20] | size_t(data[21]) << 8;
    const size_t bpp = data[24] | size_t(data[25]) << 8;
    if (bpp >= 16 || offset > uint32_t(INT32_MAX))
        return {}; // no palette, or refused by the decoder for the offset
    const int64_t entries = PaletteEntries(offset, kCoreHeaderBytes);
    const size_t kept = std::min<size_t>(entries < 0 ? 0 : size_t(entries), 257);
    // Between palette and pixels: what is left of the gap after the
    // entries (0 to 2 bytes), or how far before the palette the pixels lie.
    const int64_t between = int64_t(offset) - int64_t(kPaletteAt) - 3 * entries;
    const int64_t movedOffset = entries > 256 ? int64_t(kInfoPaletteAt + 4 * 257)
                                              : int64_t(kInfoPaletteAt) + 4 * entries + between;
    std::vector<BYTE> out(kInfoPaletteAt, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + size_t(i)] = BYTE(v >> (8 * i));
    };
    std::copy(data, data + 10, out.begin());
    put32(10, uint32_t(movedOffset));
    put32(14, kInfoHeaderBytes);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height)); // 16 bits without a sign: rows always bottom up
    std::copy(data + 22, data + 26, out.begin() + 26); // planes and bits a pixel
    if (entries > 256)
        return out;
    ByteReader palette{data, size, kPaletteAt};
    for (size_t i = 0; i < kept; ++i) {
        const BYTE blue = palette.Get(), green = palette.Get(), red = palette.Get();
        out.insert(out.end(), {blue, green, red, 0});
    }
    // The gap after the entries, then each row as the decoder reads it,
    // padded to four bytes.
    const size_t from = kPaletteAt + 3 * kept + (between > 0 ? size_t(between) : 0);
    const size_t rowBytes = (width * bpp + 7) / 8;
    const size_t pixels = height * (rowBytes + (4 - rowBytes % 4) % 4);
    if (between > 0)
        out.insert(out.end(), data + std::min(size, kPaletteAt + 3 * kept), data + std::min(size, from));
    if (from < size)
        out.insert(out.end(), data + from, data + from + std::min(size - from, pixels));
    put32(2, uint32_t(out.size()));
    return out;
}

// Whether every pixel of a BMP of 1, 4 or 8 bits a pixel names an entry
// of its palette. The decoder keeps the palette in a table of 256 entries
// on its stack, fills it only as far as the file's palette goes (as many
// entries as fit between the header and the pixels) and looks each pixel's
// entry up without a bound, so a pixel naming an entry past the palette
// would show what the stack held. The pixels are walked as the decoder
// reads them: from the pixels' offset, row by row, each row padded to four
// bytes, as zeros past the file's end. A palette with an entry for every
// value a pixel can have needs no walk; what the decoder refuses itself (no
// palette, one of more than 256 entries) is left to it. A file with the
// oldest header is counted as it is read (BmpWithInfoHeader). The file must
// hold a header (BmpLeastFileBytes).
bool BmpPixelsWithinPalette(const BYTE* data, size_t size, std::string& error) {
    if (size < 30)
        return true;
    const uint32_t offset = Read32(data + 10), headerBytes = Read32(data + 14);
    if (!HeaderSizeRead(headerBytes))
        return true; // the decoder refuses the header
    // The oldest header: sizes of 16 bits, palette entries of 3 bytes.
    const bool core = headerBytes == kCoreHeaderBytes;
    const size_t width = core ? size_t(data[18] | data[19] << 8) : Read32(data + 18);
    const int32_t height = core ? int32_t(data[20] | data[21] << 8) : int32_t(Read32(data + 22));
    const size_t bpp = data[core ? 24 : 28] | size_t(data[core ? 25 : 29]) << 8;
    if (bpp != 1 && bpp != 4 && bpp != 8)
        return true;
    const size_t rows = height < 0 ? size_t(-int64_t(height)) : size_t(height);
    const int64_t entries = PaletteEntries(offset, headerBytes);
    if (entries == 0 || entries > 256 || entries >= (1 << bpp))
        return true;
    const size_t known = entries < 0 ? 0 : size_t(entries);
    // The decoder reads the header and the palette's entries, then skips
    // to the pixels; a skip backwards takes it to the file's end.
    const uint32_t entryBytes = core ? 3 : 4;
    const size_t paletteEnd = std::min(size, size_t(14 + headerBytes + known * entryBytes));
    const int32_t skip = int32_t(offset - 14u - headerBytes - uint32_t(entries) * entryBytes);
    ByteReader r{data, size, skip < 0 ? size : std::min(size, paletteEnd + size_t(skip))};
    const size_t rowBytes = (width * bpp + 7) / 8, pad = (4 - rowBytes % 4) % 4;
    const size_t perByte = 8 / bpp, mask = (size_t(1) << bpp) - 1;
    for (size_t y = 0; y < rows; ++y) {
        if (r.AtEnd()) { // the rest reads as zeros: entry 0
            if (known == 0) {
                error = "BMP pixel names palette entry 0 of 0";
                return false;
            }
            return true;
        }
        for (size_t x = 0; x < width; x += perByte) {
            const BYTE byte = r.Get();
            for (size_t i = 0; i < perByte && x + i < width; ++i) {
                const size_t entry = (byte >> (8 - bpp * (i + 1))) & mask;
                if (entry >= known) {
                    error = "BMP pixel names palette entry " + std::to_string(entry) + " of " + std::to_string(known);
                    return false;
                }
            }
        }
        for (size_t i = 0; i < pad; ++i)
            r.Get();
    }
    return true;
}

} // namespace Platform
