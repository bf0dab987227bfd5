// A PNG's checks (see ImageChecks.h).
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/d3dx/ImageChecks.h"

namespace Platform {

// Whether every chunk of a PNG, up to its end chunk, claims no more bytes
// than the file has left, and the end chunk is there. The decoder grows its
// buffer for the picture's data to the length a chunk claims before it
// reads the chunk, so a chunk claiming 2 GB in a file of 60 bytes would
// reserve that much. It decodes the picture when it meets the end chunk's
// type, and past the file's end it reads zeros, a chunk type it does not
// know, which it refuses without a reason (or with the first bytes of a
// cut type); the walk here steps as the decoder's does, so a file whose
// end chunk it would meet passes, even without the end chunk's sum.
bool PngChunksWithinFile(const BYTE* data, size_t size, std::string& error) {
    for (size_t at = 8; at + 8 <= size;) {
        const size_t length = size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 |
                              data[at + 3];
        if (length > size - at - 8) {
            error = "PNG chunk longer than the file";
            return false;
        }
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += 8 + length + 4; // the chunk's check sum
    }
    error = "PNG file ends before IEND";
    return false;
}

namespace {

uint32_t ReadBe32(const BYTE* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

// Whether a PNG's palette is one the format allows: at most one palette
// chunk, before the first data chunk, of 1 to 256 entries of 3 bytes, and
// one there for a paletted picture. The decoder takes the last palette
// chunk it meets, wherever it stands, and looks each pixel's entry up in a
// table it filled only as far as the first palette went: an empty palette
// after the data passed the pixels' walk (PngPixelsWithinPalette) as "no
// palette", and the decoder showed its stack for every pixel past the
// first palette. A palette it refuses itself (too long, not whole entries,
// missing or empty for a paletted picture) it refuses without saying why;
// here the reason is named. Chunks are walked as far as they lie within the
// file; a file the decoder refuses for its first chunks is left to it.
bool PngPaletteValid(const BYTE* data, size_t size, std::string& error) {
    bool header = false, paletted = false, palette = false, pictureData = false;
    for (size_t at = 8; at + 8 <= size;) {
        const size_t length = ReadBe32(data + at);
        if (length > size - at - 8)
            break;
        const BYTE* type = data + at + 4;
        const BYTE* in = data + at + 8;
        at += 8 + length + 4;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "IHDR", 4) == 0 && !header) {
            if (length != 13)
                return true; // the decoder refuses it
            header = true;
            paletted = in[9] == 3;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            if (!header)
                return true; // the decoder refuses any chunk but its own before the header
            if (pictureData) {
                error = "PNG palette chunk after the image data";
                return false;
            }
            if (palette) {
                error = "PNG second palette chunk";
                return false;
            }
            palette = true;
            if (length % 3 != 0) {
                error = "PNG palette of " + std::to_string(length) + " bytes, not whole entries of 3";
                return false;
            }
            if (length / 3 > 256 || (length == 0 && paletted)) {
                error = "PNG palette of " + std::to_string(length / 3) + " entries";
                return false;
            }
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (!header)
                return true;
            if (paletted && !palette) {
                error = "PNG palette missing";
                return false;
            }
            pictureData = true;
        }
    }
    return true;
}

namespace {

// The seven passes of an interlaced picture: first x, y; step x, y.
constexpr BYTE kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// The pixels across and down of a pass of a width x height picture.
std::pair<size_t, size_t> PassSize(uint32_t width, uint32_t height, const BYTE (&pass)[4]) {
    return {width > pass[0] ? (width - pass[0] + pass[2] - 1) / pass[2] : 0,
            height > pass[1] ? (height - pass[1] + pass[3] - 1) / pass[3] : 0};
}

// The bytes a PNG's picture data inflates to when it holds exactly its
// declared pixels: every row with its filter byte, for an interlaced
// picture every row of each of the seven passes that has pixels.
size_t PngDataBytes(uint32_t width, uint32_t height, BYTE bitDepth, BYTE colourType, bool interlaced) {
    size_t channels = 4; // an unknown kind is refused by the decoder; reckon with the most
    switch (colourType) {
    case 0:
    case 3:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 4:
        channels = 2;
        break;
    default:
        break;
    }
    const size_t pixelBits = channels * (bitDepth >= 1 && bitDepth <= 16 ? bitDepth : 16);
    auto passBytes = [&](size_t w, size_t h) { return w == 0 || h == 0 ? 0 : h * (1 + (w * pixelBits + 7) / 8); };
    if (!interlaced)
        return passBytes(width, height);
    size_t total = 0;
    for (const auto& p : kPasses) {
        const auto [w, h] = PassSize(width, height, p);
        total += passBytes(w, h);
    }
    return total;
}

} // namespace

// Whether a PNG's picture data inflates to no more than its declared
// pixels need, and ends. The decoder grows its buffer for as long as the
// stream gives bytes, so a 1 x 1 picture whose data goes on for a gigabyte
// would take a gigabyte; here the stream is inflated through a small buffer
// and counted, and refused as soon as it passes what the pixels need. A
// stream that breaks off before its last block ends is refused too: the
// decoder would go on reading zeros past it. Like the decoder, this does not
// check the stream's sum. Chunks must lie within the file (checked before).
bool PngDataWithinPixels(const BYTE* data, size_t size, std::string& error) {
    struct Inflater {
        z_stream z{};
        bool started = false;
        ~Inflater() {
            if (started)
                inflateEnd(&z);
        }
    } inflater;
    z_stream& z = inflater.z;
    bool bare = false; // a file with the "CgBI" chunk holds a deflate stream without the zlib header
    size_t need = 0;
    bool header = false;
    BYTE zlibHeader[2] = {};
    size_t zlibHeaderBytes = 0;
    size_t produced = 0;
    int rc = Z_OK;
    std::vector<BYTE> sink;
    for (size_t at = 8; at + 8 <= size && rc == Z_OK;) {
        const size_t length = ReadBe32(data + at);
        const BYTE* type = data + at + 4;
        const BYTE* in = data + at + 8;
        at += 8 + length + 4;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "CgBI", 4) == 0) {
            bare = true;
            continue;
        }
        if (std::memcmp(type, "IHDR", 4) == 0 && !header) {
            if (length != 13)
                return true; // the decoder refuses it
            header = true;
            need = PngDataBytes(ReadBe32(in), ReadBe32(in + 4), in[8], in[9], in[12] != 0);
            continue;
        }
        if (std::memcmp(type, "IDAT", 4) != 0)
            continue;
        if (!header)
            return true; // the decoder refuses data before the header
        size_t left = length;
        // The zlib header, taken off here so the stream's end is known
        // without its sum; one the decoder would refuse is left to it.
        while (!bare && zlibHeaderBytes < 2 && left > 0) {
            zlibHeader[zlibHeaderBytes++] = *in++;
            --left;
            if (zlibHeaderBytes == 2 && ((zlibHeader[0] & 0x0F) != 8 || (zlibHeader[1] & 0x20) != 0 ||
                                         (zlibHeader[0] << 8 | zlibHeader[1]) % 31 != 0))
                return true;
        }
        if (left == 0)
            continue;
        if (!inflater.started) {
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
                error = "out of memory";
                return false;
            }
            inflater.started = true;
            sink.resize(64 * 1024);
        }
        z.next_in = const_cast<BYTE*>(in);
        z.avail_in = static_cast<uInt>(left);
        do {
            z.next_out = sink.data();
            z.avail_out = static_cast<uInt>(sink.size());
            rc = inflate(&z, Z_NO_FLUSH);
            produced += sink.size() - z.avail_out;
            if (produced > need) {
                error = "PNG data past the " + std::to_string(need) + " bytes its pixels need";
                return false;
            }
            if (rc == Z_BUF_ERROR) { // nothing more to do until the next chunk
                rc = Z_OK;
                break;
            }
        } while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    }
    if (!inflater.started || rc == Z_STREAM_END)
        return true; // without picture data the decoder refuses the file
    error = rc == Z_OK ? "PNG data ending inside its stream"
                       : std::string("PNG data unreadable: ") + (z.msg ? z.msg : "inflate failed");
    return false;
}

// Whether every pixel of a paletted PNG names an entry of its palette.
// The decoder keeps the palette in a table of 256 entries on its stack,
// fills it only as far as the file's palette goes, and looks each pixel's
// entry up without a bound, so a pixel naming an entry past the palette
// would show what the stack held. A palette with an entry for every value
// a pixel can have needs no look at the pixels; otherwise the picture data
// is inflated and its rows unfiltered (as the decoder does: a filter byte,
// then the row's bytes, each pass of an interlaced picture on its own) and
// each pixel's entry compared with the palette's length (its one palette
// chunk's: PngPaletteValid). The data must inflate within what its pixels
// need (PngDataWithinPixels); what the decoder refuses itself (an unknown
// filter, too few rows) is left to it.
bool PngPixelsWithinPalette(const BYTE* data, size_t size, std::string& error) {
    uint32_t width = 0, height = 0;
    BYTE depth = 0;
    bool interlaced = false, header = false, bare = false;
    size_t entries = 0;
    std::vector<std::pair<const BYTE*, size_t>> stream; // the picture data's pieces, in order
    for (size_t at = 8; at + 8 <= size;) {
        const size_t length = ReadBe32(data + at);
        const BYTE* type = data + at + 4;
        const BYTE* in = data + at + 8;
        at += 8 + length + 4;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "CgBI", 4) == 0)
            bare = true;
        else if (std::memcmp(type, "IHDR", 4) == 0 && !header) {
            if (length != 13 || in[9] != 3)
                return true; // refused by the decoder, or not paletted
            header = true;
            width = ReadBe32(in);
            height = ReadBe32(in + 4);
            depth = in[8];
            interlaced = in[12] != 0;
        } else if (std::memcmp(type, "PLTE", 4) == 0)
            entries = length / 3;
        else if (std::memcmp(type, "IDAT", 4) == 0 && length > 0)
            stream.emplace_back(in, length);
    }
    if (!header || entries == 0 || entries >= 256 || (depth != 1 && depth != 2 && depth != 4 && depth != 8) ||
        entries >= (size_t(1) << depth))
        return true;
    // The rows as the stream holds them; the zlib header comes off first.
    std::vector<BYTE> rows(PngDataBytes(width, height, depth, 3, interlaced));
    size_t skip = bare ? 0 : 2, inflated = 0;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        error = "out of memory";
        return false;
    }
    z.next_out = rows.data();
    z.avail_out = static_cast<uInt>(rows.size());
    for (auto [in, length] : stream) {
        const size_t off = std::min(skip, length);
        skip -= off;
        z.next_in = const_cast<BYTE*>(in + off);
        z.avail_in = static_cast<uInt>(length - off);
        int rc = Z_OK;
        while (z.avail_in > 0 && z.avail_out > 0 && rc == Z_OK)
            rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK || z.avail_out == 0)
            break;
    }
    inflated = rows.size() - z.avail_out;
    inflateEnd(&z);

    const size_t mask = (size_t(1) << depth) - 1;
    size_t at = 0;
    for (const auto& pass : kPasses) {
        const auto [across, down] = interlaced ? PassSize(width, height, pass) : std::make_pair(size_t(width), size_t(height));
        if (across == 0 || down == 0)
            continue;
        const size_t rowBytes = (across * depth + 7) / 8;
        std::vector<BYTE> previous(rowBytes, 0), row(rowBytes);
        for (size_t y = 0; y < down; ++y, at += 1 + rowBytes) {
            if (inflated - std::min(inflated, at) < 1 + rowBytes)
                return true; // too few rows: the decoder refuses the file
            const BYTE filter = rows[at];
            const BYTE* raw = &rows[at + 1];
            for (size_t i = 0; i < rowBytes; ++i) {
                const int left = i > 0 ? row[i - 1] : 0, up = previous[i], upLeft = i > 0 ? previous[i - 1] : 0;
                int predicted = 0;
                switch (filter) {
                case 0:
                    break;
                case 1:
                    predicted = left;
                    break;
                case 2:
                    predicted = up;
                    break;
                case 3:
                    predicted = (left + up) / 2;
                    break;
                case 4: {
                    const int p = left + up - upLeft;
                    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
                    predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
                    break;
                }
                default:
                    return true; // the decoder refuses an unknown filter
                }
                row[i] = BYTE(raw[i] + predicted);
            }
            for (size_t x = 0; x < across; ++x) {
                const size_t bit = x * depth;
                const size_t entry = (row[bit / 8] >> (8 - depth - bit % 8)) & mask;
                if (entry >= entries) {
                    error = "PNG pixel names palette entry " + std::to_string(entry) + " of " + std::to_string(entries);
                    return false;
                }
            }
            std::swap(previous, row);
        }
        if (!interlaced)
            break;
    }
    return true;
}

} // namespace Platform
