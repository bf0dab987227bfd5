// A PNG's checks (see ImageChecks.h).
#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "platform/d3dx/ImageChecks.h"

namespace Platform {

// Whether every chunk of a PNG, up to its end chunk, claims no more bytes
// than the file has left. The decoder grows its buffer for the picture's
// data to the length a chunk claims before it reads the chunk, so a chunk
// claiming 2 GB in a file of 60 bytes would reserve that much.
bool PngChunksWithinFile(const BYTE* data, size_t size) {
    for (size_t at = 8; at + 8 <= size;) {
        const size_t length = size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 |
                              data[at + 3];
        if (length > size - at - 8)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            break;
        at += 8 + length + 4; // the chunk's check sum
    }
    return true;
}

namespace {

uint32_t ReadBe32(const BYTE* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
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
    static const BYTE kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}; // first x, y; step x, y
    size_t total = 0;
    for (const auto& p : kPasses) {
        const size_t w = width > p[0] ? (width - p[0] + p[2] - 1) / p[2] : 0;
        const size_t h = height > p[1] ? (height - p[1] + p[3] - 1) / p[3] : 0;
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

} // namespace Platform
