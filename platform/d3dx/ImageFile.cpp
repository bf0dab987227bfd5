#include "platform/d3dx/ImageFile.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/d3dx/ImageDecoders.h"
#include "platform/os/Paths.h"

namespace Platform {
namespace {

constexpr DWORD kDdsMagic = 0x20534444u; // "DDS "
constexpr DWORD kDx10 = 0x30315844u;     // "DX10": a second header follows
constexpr size_t kDdsHeaderBytes = 4 + 124;

constexpr DWORD DDSD_MIPMAPCOUNT = 0x20000u;
constexpr DWORD DDSD_DEPTH = 0x800000u;
constexpr DWORD DDPF_ALPHAPIXELS = 0x1u;
constexpr DWORD DDPF_FOURCC = 0x4u;
constexpr DWORD DDPF_RGB = 0x40u;
constexpr DWORD DDPF_LUMINANCE = 0x20000u;
constexpr DWORD DDSCAPS2_CUBEMAP = 0x200u;
constexpr DWORD DDSCAPS2_CUBEMAP_ALLFACES = 0xFC00u;
constexpr DWORD DDSCAPS2_VOLUME = 0x200000u;

DWORD Read32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

// Refuses an image for the size its header claims, keeping that size.
bool RefuseSize(Image& out, std::string& error, UINT width, UINT height, UINT depth) {
    out = Image{};
    out.oversized = true;
    out.info.Width = width;
    out.info.Height = height;
    out.info.Depth = depth;
    error = "image of " + std::to_string(width) + " x " + std::to_string(height) +
            (depth > 1 ? " x " + std::to_string(depth) : std::string()) + " pixels, larger than " +
            std::to_string(kMaxImageSide) + " a side";
    return false;
}

} // namespace

bool IsCompressedFormat(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

size_t LevelBytes(D3DFORMAT format, UINT width, UINT height, UINT depth, UINT* pitch) {
    size_t rowBytes = 0, rows = height;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        rowBytes = size_t(width) * 4;
        break;
    case D3DFMT_L8:
        rowBytes = width;
        break;
    case D3DFMT_DXT1:
        rowBytes = size_t((width + 3) / 4) * 8;
        rows = (height + 3) / 4;
        break;
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
        rowBytes = size_t((width + 3) / 4) * 16;
        rows = (height + 3) / 4;
        break;
    default:
        return 0;
    }
    if (pitch)
        *pitch = static_cast<UINT>(rowBytes);
    return rowBytes * rows * depth;
}

UINT FullMipCount(UINT width, UINT height, UINT depth) {
    UINT m = std::max({width, height, depth, 1u});
    UINT n = 1;
    while (m > 1) {
        m >>= 1;
        ++n;
    }
    return n;
}

bool ReadDds(const BYTE* data, size_t size, Image& out, std::string& error, bool infoOnly) {
    out = Image{};
    if (size < kDdsHeaderBytes || Read32(data) != kDdsMagic) {
        error = "not a DDS file";
        return false;
    }
    const BYTE* h = data + 4;
    if (Read32(h) != 124 || Read32(h + 72) != 32) {
        error = "bad DDS header size";
        return false;
    }
    DWORD flags = Read32(h + 4);
    UINT height = Read32(h + 8);
    UINT width = Read32(h + 12);
    UINT depth = (flags & DDSD_DEPTH) ? Read32(h + 20) : 1;
    UINT mips = (flags & DDSD_MIPMAPCOUNT) ? Read32(h + 24) : 1;
    const BYTE* pf = h + 72;
    DWORD pfFlags = Read32(pf + 4);
    DWORD fourCC = Read32(pf + 8);
    DWORD bits = Read32(pf + 12);
    DWORD rMask = Read32(pf + 16), gMask = Read32(pf + 20), bMask = Read32(pf + 24), aMask = Read32(pf + 28);
    DWORD caps2 = Read32(h + 108);

    if (mips == 0)
        mips = 1;
    if (depth == 0)
        depth = 1;
    if (width == 0 || height == 0) {
        error = "DDS size out of range";
        return false;
    }
    if (width > kMaxImageSide || height > kMaxImageSide || depth > kMaxImageDepth)
        return RefuseSize(out, error, width, height, depth);

    D3DFORMAT format = D3DFMT_UNKNOWN;
    if ((pfFlags & DDPF_FOURCC) && fourCC == kDx10) {
        error = "DX10 header not supported";
        return false;
    }
    if (pfFlags & DDPF_FOURCC) {
        if (fourCC == D3DFMT_DXT1 || fourCC == D3DFMT_DXT3 || fourCC == D3DFMT_DXT5)
            format = static_cast<D3DFORMAT>(fourCC);
    } else if ((pfFlags & DDPF_RGB) && bits == 32 && rMask == 0xFF0000u && gMask == 0xFF00u && bMask == 0xFFu) {
        format = ((pfFlags & DDPF_ALPHAPIXELS) && aMask == 0xFF000000u) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    } else if ((pfFlags & DDPF_LUMINANCE) && bits == 8) {
        format = D3DFMT_L8;
    }
    if (format == D3DFMT_UNKNOWN) {
        error = "unsupported DDS pixel format";
        return false;
    }

    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;
    UINT faces = 1;
    if (caps2 & DDSCAPS2_CUBEMAP) {
        if ((caps2 & DDSCAPS2_CUBEMAP_ALLFACES) != DDSCAPS2_CUBEMAP_ALLFACES || width != height || depth != 1) {
            error = "DDS cube map without six square faces";
            return false;
        }
        type = D3DRTYPE_CUBETEXTURE;
        faces = 6;
    } else if ((caps2 & DDSCAPS2_VOLUME) || depth > 1) {
        if (IsCompressedFormat(format)) {
            error = "compressed DDS volumes are not supported";
            return false;
        }
        type = D3DRTYPE_VOLUMETEXTURE;
    }
    if (mips > FullMipCount(width, height, type == D3DRTYPE_VOLUMETEXTURE ? depth : 1)) {
        error = "DDS mip count larger than the image allows";
        return false;
    }

    // The whole payload must be present before anything is allocated.
    size_t need = 0;
    for (UINT f = 0; f < faces; ++f) {
        UINT w = width, hh = height, d = depth;
        for (UINT l = 0; l < mips; ++l) {
            need += LevelBytes(format, w, hh, d);
            w = std::max(1u, w / 2);
            hh = std::max(1u, hh / 2);
            d = std::max(1u, d / 2);
        }
    }
    if (need > kMaxImageBytes) {
        error = "DDS image too large";
        return false;
    }
    if (need > size - kDdsHeaderBytes) {
        error = "DDS file shorter than its header says";
        return false;
    }

    out.info.Width = width;
    out.info.Height = height;
    out.info.Depth = depth;
    out.info.MipLevels = mips;
    out.info.Format = format;
    out.info.ResourceType = type;
    out.info.ImageFileFormat = D3DXIFF_DDS;
    out.faces = faces;
    if (infoOnly)
        return true;

    const BYTE* p = data + kDdsHeaderBytes;
    out.levels.reserve(size_t(faces) * mips);
    for (UINT f = 0; f < faces; ++f) {
        UINT w = width, hh = height, d = depth;
        for (UINT l = 0; l < mips; ++l) {
            ImageLevel lv;
            lv.width = w;
            lv.height = hh;
            lv.depth = d;
            size_t n = LevelBytes(format, w, hh, d, &lv.pitch);
            lv.bytes.assign(p, p + n);
            p += n;
            out.levels.push_back(std::move(lv));
            w = std::max(1u, w / 2);
            hh = std::max(1u, hh / 2);
            d = std::max(1u, d / 2);
        }
    }
    return true;
}

namespace {

// Bytes of a file taken one at a time as the image library's decoders take
// them: past the end each byte reads as 0 and the place stays at the end.
struct ByteReader {
    const BYTE* data;
    size_t size;
    size_t at = 0;
    BYTE Get() { return at < size ? data[at++] : BYTE(0); }
    bool AtEnd() const { return at >= size; }
    size_t Left() const { return size - std::min(at, size); }
};

// A binary PNM's header (P5 grey, P6 RGB) as the decoder reads it: where
// its pixel bytes begin and the largest value a sample may have. Numbers
// wrap as the decoder's do, so a number of many digits gives what the
// decoder makes of it.
struct PnmHeader {
    size_t pixelsAt = 0;
    int maxval = 0;
    size_t channels = 1;
    size_t SampleBytes() const { return maxval > 255 ? 2 : 1; }
};

PnmHeader ReadPnmHeader(const BYTE* data, size_t size) {
    PnmHeader header;
    ByteReader r{data, size};
    r.Get();
    header.channels = r.Get() == '6' ? 3 : 1;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    auto skipSpaceAndComments = [&](char& c) {
        for (;;) {
            while (!r.AtEnd() && space(c))
                c = char(r.Get());
            if (r.AtEnd() || c != '#')
                break;
            while (!r.AtEnd() && c != '\n' && c != '\r')
                c = char(r.Get());
        }
    };
    auto number = [&](char& c) {
        uint32_t value = 0;
        while (!r.AtEnd() && c >= '0' && c <= '9') {
            value = value * 10 + uint32_t(c - '0');
            c = char(r.Get());
        }
        return static_cast<int32_t>(value);
    };
    char c = char(r.Get());
    skipSpaceAndComments(c);
    number(c); // the width
    skipSpaceAndComments(c);
    number(c); // the height
    skipSpaceAndComments(c);
    header.maxval = number(c);
    // The one character after the largest value was read with it.
    header.pixelsAt = r.at;
    return header;
}

// The fewest bytes a BMP, TGA or binary PNM file of w x h pixels can hold.
// The BMP and TGA decoders fill a short file's missing pixels instead of
// failing, and the PNM decoder leaves them as its fresh buffer held them, so
// without this a header of a few bytes could stand for an image of hundreds
// of megabytes. Other kinds get 0: a JPEG or PNG of a few hundred bytes may
// well hold a whole picture, and what any of them costs is bounded by the
// largest side a picture may have.
size_t LeastImageFileBytes(const BYTE* data, size_t size, int w, int h, const ImageDecoder& decoder) {
    const size_t pixels = size_t(w) * size_t(h);
    if (&decoder == &PnmDecoder()) {
        const PnmHeader header = ReadPnmHeader(data, size);
        return header.pixelsAt + pixels * header.channels * header.SampleBytes();
    }
    if (&decoder == &TgaDecoder()) {
        if (size < 18)
            return 18;
        const size_t pixelBytes = std::max<size_t>(1, (size_t(data[16]) + 7) / 8);
        const BYTE type = data[2];
        if (type >= 9 && type <= 11) // run-length packets of at most 128 pixels
            return 18 + (pixels + 127) / 128 * (1 + pixelBytes);
        return 18 + pixels * pixelBytes;
    }
    if (&decoder == &BmpDecoder()) {
        const size_t headerBytes = size < 18 ? 0 : Read32(data + 14);
        if (size < (headerBytes == 12 ? 26u : 30u))
            return 30;
        const BYTE* bits = data + (headerBytes == 12 ? 24 : 28);
        const size_t bpp = std::max<size_t>(1, size_t(bits[0]) | size_t(bits[1]) << 8);
        return 14 + headerBytes + size_t(w) * bpp / 8 * size_t(h);
    }
    return 0;
}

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

// The most scans a JPEG may have. A progressive encoder writes about ten,
// and the decoder goes over the whole picture for each, so a file of empty
// scans (a dozen bytes each) would keep it busy for minutes.
constexpr size_t kMaxJpegScans = 4096;

struct JpegScans {
    size_t count = 0;
    // A scan decodes with a Huffman table that no table segment before it
    // defined. The decoder does not check this and reads whatever its
    // memory held in the table's place (its table check then may stop the
    // program).
    bool undefinedTable = false;
    // A Huffman table claims more than 256 codes. The decoder keeps a
    // table's code lengths and values in arrays of 256 and does not check
    // the claim, so it writes past them, also when it reads just the header.
    bool oversizedTable = false;
    // Why the scans are refused (see JpegScanOrder): the first scan that
    // breaks their order, or a component none of them names; empty when
    // neither.
    std::string orderFault;
};

// The order of a JPEG's scans, checked from their headers as they come. The
// decoder goes over every block of the components a scan names for each
// scan, and takes any order, so a file of a few kilobytes could have it
// decode the same picture thousands of times. A sequential frame decodes
// each component in one scan: no component may come in a second. In a
// progressive frame each bit of each coefficient of each component may come
// once: a scan of AC coefficients names one component whose first DC scan
// came before it; a coefficient no scan coded yet comes first with its
// high bit position 0, and one coded before is refined by exactly one bit,
// from the bit position where the scan before left it. Encoders split and
// refine bands as they like (a band 1-63 refined after its first bits came
// in bands 1-5 and 6-63), so every coefficient is followed on its own.
// That still lets a progressive frame have 14 scans for each coefficient of
// each component, which cost the decoder several times what the largest
// PNG does; so the scans of a progressive frame may together name at most
// kMaxJpegBlockPasses times the frame's blocks, each scan counting the
// blocks of the components it names (encoders' scripts name 4.5 to 6
// times). Headers the decoder refuses (and everything after them) are left
// to it, so such a file keeps the decoder's reason.
constexpr size_t kMaxJpegBlockPasses = 64;

class JpegScanOrder {
public:
    JpegScanOrder() { std::memset(low_, -1, sizeof low_); }

    // A frame header (marker 0xC0, 0xC1 or 0xC2) and its payload.
    void Frame(BYTE marker, const BYTE* p, size_t length) {
        if (state_ != kNoFrame) { // the decoder refuses a second frame
            state_ = kLeftToDecoder;
            return;
        }
        const size_t components = length >= 6 ? p[5] : 0;
        if ((components != 1 && components != 3 && components != 4) || length != 6 + 3 * components) {
            state_ = kLeftToDecoder;
            return;
        }
        components_ = components;
        size_t widest = 1, tallest = 1;
        for (size_t c = 0; c < components; ++c) {
            const BYTE across = p[7 + 3 * c] >> 4, down = p[7 + 3 * c] & 0x0F;
            if (across < 1 || across > 4 || down < 1 || down > 4) {
                state_ = kLeftToDecoder;
                return;
            }
            widest = std::max<size_t>(widest, across);
            tallest = std::max<size_t>(tallest, down);
        }
        // A component's blocks as the decoder counts them: its samples
        // (the picture's scaled by its sampling) in 8 x 8 blocks.
        const size_t height = size_t(p[1]) << 8 | p[2], width = size_t(p[3]) << 8 | p[4];
        frameBlocks_ = 0;
        for (size_t c = 0; c < components; ++c) {
            ids_[c] = p[6 + 3 * c];
            const size_t across = p[7 + 3 * c] >> 4, down = p[7 + 3 * c] & 0x0F;
            const size_t samplesAcross = (width * across + widest - 1) / widest;
            const size_t samplesDown = (height * down + tallest - 1) / tallest;
            blocks_[c] = ((samplesAcross + 7) / 8) * ((samplesDown + 7) / 8);
            frameBlocks_ += blocks_[c];
        }
        state_ = marker == 0xC2 ? kProgressive : kSequential;
    }

    // A scan header's payload (its declared length less 2, `length` of it
    // in the file), the scan's number counted from 1. Gives why the scan
    // breaks the order, or an empty text.
    std::string Scan(const BYTE* p, size_t length, size_t declaredLength, size_t number) {
        if (state_ == kNoFrame) // the decoder refuses a scan before the frame
            state_ = kLeftToDecoder;
        if (state_ == kLeftToDecoder)
            return {};
        const size_t count = length >= 1 ? p[0] : 0;
        if (count < 1 || count > components_ || declaredLength != 4 + 2 * count || length < declaredLength) {
            state_ = kLeftToDecoder;
            return {};
        }
        size_t named[4] = {};
        for (size_t i = 0; i < count; ++i) {
            const BYTE id = p[1 + 2 * i];
            size_t c = 0;
            while (c < components_ && ids_[c] != id)
                ++c;
            if (c == components_) {
                state_ = kLeftToDecoder;
                return {};
            }
            named[i] = c;
        }
        const int start = p[1 + 2 * count], end = p[2 + 2 * count];
        const int high = p[3 + 2 * count] >> 4, low = p[3 + 2 * count] & 0x0F;
        const std::string scan = "JPEG scan " + std::to_string(number) + " ";
        auto component = [&](size_t c) { return "component " + std::to_string(ids_[c]); };
        if (state_ == kSequential) {
            if (start != 0 || high != 0 || low != 0) {
                state_ = kLeftToDecoder;
                return {};
            }
            for (size_t i = 0; i < count; ++i) {
                if (scanned_[named[i]])
                    return scan + "names " + component(named[i]) + " again in a sequential frame";
                scanned_[named[i]] = true;
            }
            return {};
        }
        // The decoder takes no band past 63, no bit position past 13 and no
        // DC scan with AC coefficients.
        if (start > end || end > 63 || high > 13 || low > 13 || (start == 0 && end != 0)) {
            state_ = kLeftToDecoder;
            return {};
        }
        if (start > 0) {
            if (count > 1)
                return scan + "names " + std::to_string(count) +
                       " components in a band of AC coefficients, which takes one";
            if (low_[named[0]][0] < 0)
                return scan + "codes AC coefficients of " + component(named[0]) + " before its first DC scan";
        }
        for (size_t i = 0; i < count; ++i) {
            signed char* lows = low_[named[i]];
            for (int k = start; k <= end; ++k) {
                const std::string coefficient = "coefficient " + std::to_string(k) + " of " + component(named[i]);
                if (lows[k] < 0 && high != 0)
                    return scan + "refines " + coefficient + ", which no scan coded";
                if (lows[k] >= 0 && high == 0)
                    return scan + "codes " + coefficient + " again";
                if (lows[k] >= 0 && high != lows[k])
                    return scan + "refines " + coefficient + " from bit position " + std::to_string(high) +
                           ", which an earlier scan left at " + std::to_string(lows[k]);
                if (lows[k] >= 0 && low != high - 1)
                    return scan + "refines " + coefficient + " from bit position " + std::to_string(high) + " to " +
                           std::to_string(low) + ", not by one bit";
                lows[k] = static_cast<signed char>(low);
            }
            namedBlocks_ += blocks_[named[i]];
        }
        if (namedBlocks_ > kMaxJpegBlockPasses * frameBlocks_)
            return scan + "brings the blocks the scans name to more than " + std::to_string(kMaxJpegBlockPasses) +
                   " times the frame's " + std::to_string(frameBlocks_);
        return {};
    }

    // The end marker: the decoder has decoded every scan. A component that
    // no scan named (in a progressive frame: no first DC scan, which clears
    // its blocks) would keep whatever memory the decoder gave it, and
    // show it as the picture. Gives why, or an empty text.
    std::string End() const {
        if (state_ != kSequential && state_ != kProgressive)
            return {};
        for (size_t c = 0; c < components_; ++c) {
            const std::string component = "JPEG component " + std::to_string(ids_[c]);
            if (state_ == kSequential && !scanned_[c])
                return component + " is in no scan";
            if (state_ == kProgressive && low_[c][0] < 0)
                return component + " is in no first DC scan";
        }
        return {};
    }

private:
    enum State { kNoFrame, kSequential, kProgressive, kLeftToDecoder };
    State state_ = kNoFrame;
    size_t components_ = 0;
    BYTE ids_[4] = {};
    size_t blocks_[4] = {}; // of each component
    size_t frameBlocks_ = 0, namedBlocks_ = 0;
    bool scanned_[4] = {}; // of a sequential frame
    // Of a progressive frame: per component and coefficient, the low bit
    // position of the last scan that coded it; -1 before any did.
    signed char low_[4][64];
};

// Whether every table of a table segment (its length at `at`) claims at most
// 256 codes, read as the decoder reads the segment: table after table while
// the segment's length lasts, each a kind byte, 16 counts and as many values
// as they add up to, read on past the segment's end when the counts claim
// more than it holds (and as zeros past the file's end).
bool HuffmanTablesFit(const BYTE* data, size_t size, size_t at, size_t length) {
    auto byte = [&](size_t i) { return i < size ? data[i] : BYTE(0); };
    at += 2;
    for (long left = long(length) - 2; left > 0;) {
        const BYTE kind = byte(at);
        if ((kind >> 4) > 1 || (kind & 0x0F) > 3)
            return true; // the decoder refuses the segment here
        size_t codes = 0;
        for (size_t i = 1; i <= 16; ++i)
            codes += byte(at + i);
        if (codes > 256)
            return false;
        at += 17 + codes;
        left -= long(17 + codes);
    }
    return true;
}

// Notes the Huffman tables (class 0 for DC, 1 for AC; numbers 0 to 3) that
// a table segment defines; one it cannot read is left to the decoder.
void NoteHuffmanTables(const BYTE* p, size_t length, bool (&defined)[2][4]) {
    for (size_t at = 0; at + 17 <= length;) {
        const BYTE kind = p[at];
        size_t codes = 0;
        for (int i = 1; i <= 16; ++i)
            codes += p[at + i];
        if (at + 17 + codes > length)
            return;
        if ((kind >> 4) <= 1 && (kind & 0x0F) <= 3)
            defined[kind >> 4][kind & 0x0F] = true;
        at += 17 + codes;
    }
}

// Whether a scan header names only tables defined before it. A scan of a
// frame that is not progressive decodes every coefficient, with both tables
// of each component, whatever band it names. In a progressive frame a scan
// of first DC bits (spectral start 0, no earlier bits) decodes with each
// component's DC table, a scan of AC bands (spectral end above 0) with its
// AC table; a DC refinement needs neither. A header too short for its
// components is left to the decoder.
bool ScanTablesDefined(const BYTE* p, size_t length, const bool (&defined)[2][4], bool progressive) {
    if (length < 1 || length < 1 + 2 * size_t(p[0]) + 3)
        return true;
    const size_t components = p[0];
    const BYTE start = p[1 + 2 * components], end = p[2 + 2 * components];
    const BYTE earlierBits = p[3 + 2 * components] >> 4;
    for (size_t c = 0; c < components; ++c) {
        const BYTE tables = p[2 + 2 * c];
        const BYTE dc = tables >> 4, ac = tables & 0x0F;
        const bool needsDc = !progressive || (start == 0 && earlierBits == 0), needsAc = !progressive || end > 0;
        if (needsDc && (dc > 3 || !defined[0][dc]))
            return false;
        if (needsAc && (ac > 3 || !defined[1][ac]))
            return false;
    }
    return true;
}

// The scans (start-of-scan markers) of a JPEG, counted by walking its
// markers from `from`, just past its start marker, to the end marker (past
// any bytes between segments, as the decoder goes), or as far as they make
// sense (the decoder refuses the rest). The walk costs a look at each byte
// at most, so every scan is counted and a refusal can say how many there
// are. The walk also checks that each scan's Huffman tables were defined
// before it, and the order of the scans.
JpegScans CountJpegScans(const BYTE* data, size_t size, size_t from) {
    JpegScans scans;
    bool defined[2][4] = {};
    bool progressive = false; // as the last frame header says
    JpegScanOrder order;
    for (size_t at = from; at + 1 < size;) {
        // The decoder passes over bytes between segments to the next marker.
        if (data[at] != 0xFF) {
            const void* ff = std::memchr(data + at, 0xFF, size - at);
            if (!ff)
                break;
            at = size_t(static_cast<const BYTE*>(ff) - data);
            continue;
        }
        const BYTE marker = data[at + 1];
        if (marker == 0xFF) { // a fill byte before the marker
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0xD9) { // end of the picture
            if (scans.orderFault.empty())
                scans.orderFault = order.End();
            break;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) // markers without a length
            continue;
        if (at + 2 > size)
            break;
        const size_t length = size_t(data[at]) << 8 | data[at + 1];
        if (length < 2)
            break;
        const BYTE* payload = data + at + 2;
        const size_t payloadLength = std::min(length, size - at) - 2;
        if (marker == 0xC4 && !HuffmanTablesFit(data, size, at, length))
            scans.oversizedTable = true;
        at += length;
        if (marker == 0xC4)
            NoteHuffmanTables(payload, payloadLength, defined);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            progressive = marker == 0xC2;
            order.Frame(marker, payload, payloadLength);
        }
        if (marker != 0xDA)
            continue;
        ++scans.count;
        if (!ScanTablesDefined(payload, payloadLength, defined, progressive))
            scans.undefinedTable = true;
        if (scans.orderFault.empty())
            scans.orderFault = order.Scan(payload, payloadLength, length - 2, scans.count);
        // The scan's coded data runs to the next marker other than a restart
        // marker; 0xFF 0x00 stands for a coded 0xFF, and the decoder passes
        // over fill bytes between the 0xFF and what follows it (0xFF 0xFF
        // 0x00 is a coded 0xFF too).
        while (at < size) {
            const void* ff = std::memchr(data + at, 0xFF, size - at);
            if (!ff) {
                at = size;
                break;
            }
            at = size_t(static_cast<const BYTE*>(ff) - data);
            size_t after = at + 1;
            while (after < size && data[after] == 0xFF)
                ++after;
            if (after >= size) {
                at = size;
                break;
            }
            const BYTE next = data[after];
            if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) {
                at = after - 1; // the marker's own 0xFF
                break;
            }
            at = after + 1;
        }
    }
    return scans;
}

// Where a JPEG's start marker ends, or 0 when the file is no JPEG. The
// decoder takes any number of 0xFF fill bytes before a marker's own 0xFF,
// the start marker's too, so a file of fill bytes and then 0xFF 0xD8 is a
// JPEG as much as one that begins with the marker.
size_t JpegStartEnd(const BYTE* data, size_t size) {
    if (size < 2 || data[0] != 0xFF)
        return 0;
    size_t at = 1;
    while (at < size && data[at] == 0xFF)
        ++at;
    return at < size && data[at] == 0xD8 ? at + 1 : 0;
}

// A decoder's refusal, named by its kind. The library gives no reason for
// some refusals; those are named as such.
std::string Unreadable(const ImageDecoder& decoder) {
    // An empty reason comes from the PNG decoder's "unknown chunk" line,
    // which begins with the chunk's type: a type of zero bytes ends it at once.
    const char* reason = decoder.failure();
    return std::string("unreadable ") + decoder.kind + ": " + (reason && *reason ? reason : "no reason given");
}

// The decoder of the kind of picture a file's first bytes give, told apart
// as the image library's own tests tell them; a file none of them claims is
// taken for a TGA, which has no signature. A JPEG's start marker ends at
// jpegStart (0 for other kinds).
const ImageDecoder& DecoderOf(const BYTE* data, size_t size, size_t& jpegStart) {
    auto startsWith = [&](const char* text) {
        const size_t n = std::strlen(text);
        return size >= n && std::memcmp(data, text, n) == 0;
    };
    jpegStart = JpegStartEnd(data, size);
    if (size >= 8 && startsWith("\x89PNG"))
        return PngDecoder();
    if (startsWith("BM"))
        return BmpDecoder();
    if (startsWith("GIF87a") || startsWith("GIF89a"))
        return GifDecoder();
    if (startsWith("8BPS"))
        return PsdDecoder();
    if (startsWith("\x53\x80\xF6\x34"))
        return PicDecoder();
    if (jpegStart > 0)
        return JpegDecoder();
    if (startsWith("P5") || startsWith("P6"))
        return PnmDecoder();
    if (startsWith("#?RADIANCE\n") || startsWith("#?RGBE\n"))
        return HdrDecoder();
    return TgaDecoder();
}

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

// A line of an HDR file's header as the decoder reads it: up to its line
// end, at most 1023 characters (the rest of a longer line is passed over),
// without the file's last byte when no line end follows it.
std::string HdrToken(ByteReader& r) {
    std::string token;
    char c = char(r.Get());
    while (!r.AtEnd() && c != '\n') {
        token += c;
        if (token.size() == 1023) {
            while (!r.AtEnd() && r.Get() != '\n') {
            }
            break;
        }
        c = char(r.Get());
    }
    return token;
}

// Whether an HDR file holds every byte the decoder reads for its pixels.
// Past the file's end the decoder reads zeros, and in a run-length row a
// zero is a count that adds no pixel, so a file cut inside its rows keeps
// the decoder reading for good; a flat file cut short leaves pixels the
// decoder never wrote. The rows are walked as the decoder reads them, a
// look at each byte at most; what the decoder itself refuses (a header it
// cannot read, a row of the wrong length or running past its end) is left
// to it.
bool HdrPixelsWithinFile(const BYTE* data, size_t size, std::string& error) {
    ByteReader r{data, size};
    const std::string id = HdrToken(r);
    if (std::strcmp(id.c_str(), "#?RADIANCE") != 0 && std::strcmp(id.c_str(), "#?RGBE") != 0)
        return true;
    bool known = false;
    for (;;) {
        const std::string line = HdrToken(r);
        if (line.c_str()[0] == 0)
            break;
        if (std::strcmp(line.c_str(), "FORMAT=32-bit_rle_rgbe") == 0)
            known = true;
    }
    if (!known)
        return true;
    const std::string sizeLine = HdrToken(r);
    const char* p = sizeLine.c_str();
    if (std::strncmp(p, "-Y ", 3) != 0)
        return true;
    char* end = nullptr;
    const int height = static_cast<int>(std::strtol(p + 3, &end, 10));
    for (p = end; *p == ' ';)
        ++p;
    if (std::strncmp(p, "+X ", 3) != 0)
        return true;
    const int width = static_cast<int>(std::strtol(p + 3, nullptr, 10));
    if (width <= 0 || height <= 0 || UINT(width) > kMaxImageSide || UINT(height) > kMaxImageSide)
        return true;
    const size_t w = size_t(width), h = size_t(height);
    auto endsInside = [&](size_t row) {
        error = "HDR pixel data ending inside row " + std::to_string(row + 1) + " of " + std::to_string(h);
        return false;
    };
    // Pictures narrower than 8 are stored flat, four bytes a pixel.
    if (w < 8)
        return r.Left() / 4 >= w * h || endsInside(r.Left() / 4 / w);
    for (size_t row = 0; row < h; ++row) {
        if (r.Left() < 4)
            return endsInside(row);
        const BYTE first = r.Get(), second = r.Get(), high = r.Get();
        if (first != 2 || second != 2 || (high & 0x80)) {
            // Not a run-length row: these four bytes are the first pixel
            // and the decoder reads the rest of the picture flat from there.
            r.Get();
            return r.Left() / 4 >= w * h - 1 || endsInside((1 + r.Left() / 4) / w);
        }
        if ((size_t(high) << 8 | r.Get()) != w)
            return true;
        for (int channel = 0; channel < 4; ++channel) {
            for (size_t x = 0; x < w;) {
                if (r.AtEnd())
                    return endsInside(row);
                size_t count = r.Get();
                if (count > 128) { // a run: one value for count - 128 pixels
                    count -= 128;
                    if (r.AtEnd())
                        return endsInside(row);
                    r.Get();
                    if (count > w - x)
                        return true;
                } else { // count values
                    if (count > w - x)
                        return true;
                    if (r.Left() < count)
                        return endsInside(row);
                    r.at += count;
                }
                x += count;
            }
        }
    }
    return true;
}

// A binary PNM of more than 8 bits a sample as RGBA of 8 bits, each sample
// scaled by the file's largest value (v * 255 / maxval, rounded; a value
// above it is taken as it). The decoder gives the samples as they stand, not
// scaled to 16 bits, so their high byte alone would draw a picture whose
// largest value is 1023 nearly black. It is asked for the file's own
// channels: asked for others, it converts the samples as if they had 8
// bits and then reads past the end of what it made. The file is long
// enough for its pixels (checked before).
std::vector<BYTE> LoadDeepPnm(const BYTE* data, size_t size, int& w, int& h, std::string& error) {
    const ImageDecoder& decoder = PnmDecoder();
    const PnmHeader header = ReadPnmHeader(data, size);
    int channels = 0;
    decoder.forget();
    unsigned short* samples = decoder.load16(data, static_cast<int>(size), &w, &h, &channels, 0);
    if (!samples) {
        error = Unreadable(decoder);
        return {};
    }
    const size_t pixels = size_t(w) * size_t(h), count = pixels * size_t(channels);
    // The samples come in the file's byte order, most significant first, as
    // this decoder copies them; a decoder that turns them into the machine's
    // own order gives other bytes, and they are read as numbers then.
    const bool fileOrder = size - header.pixelsAt >= count * 2 &&
                           std::memcmp(samples, data + header.pixelsAt, count * 2) == 0;
    const auto* bytes = reinterpret_cast<const BYTE*>(samples);
    const uint32_t maxval = uint32_t(std::max(header.maxval, 1));
    auto sample = [&](size_t i) {
        const uint32_t v = fileOrder ? uint32_t(bytes[2 * i]) << 8 | bytes[2 * i + 1] : samples[i];
        return BYTE(std::min<uint32_t>(255, (v * 255 + maxval / 2) / maxval));
    };
    std::vector<BYTE> rgba(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        for (size_t c = 0; c < 3; ++c)
            rgba[i * 4 + c] = sample(channels == 1 ? i : i * size_t(channels) + c);
        rgba[i * 4 + 3] = 0xFF;
    }
    decoder.release(samples);
    return rgba;
}

} // namespace

bool ReadImage(const BYTE* data, size_t size, Image& out, std::string& error, bool infoOnly) {
    out = Image{};
    if (size >= 4 && Read32(data) == kDdsMagic)
        return ReadDds(data, size, out, error, infoOnly);
    if (size == 0 || size > static_cast<size_t>(INT32_MAX)) {
        error = "empty or oversized image file";
        return false;
    }
    // The file is checked and decoded as the one kind its first bytes give.
    size_t jpegStart = 0;
    const ImageDecoder& decoder = DecoderOf(data, size, jpegStart);
    const bool png = &decoder == &PngDecoder(), jpeg = &decoder == &JpegDecoder();
    const JpegScans scans = jpeg ? CountJpegScans(data, size, jpegStart) : JpegScans{};
    if (scans.oversizedTable) {
        error = "JPEG Huffman table of more than 256 codes";
        return false;
    }
    int w = 0, h = 0, comp = 0;
    const int len = static_cast<int>(size);
    decoder.forget();
    if (!decoder.info(data, len, &w, &h, &comp)) {
        error = Unreadable(decoder);
        return false;
    }
    // A BMP with a negative height stores its rows top down; the decoder
    // reads it, but its header query passes the sign on.
    if (h < 0 && h != INT_MIN && &decoder == &BmpDecoder())
        h = -h;
    if (w <= 0 || h <= 0) {
        error = "image size out of range";
        return false;
    }
    if (static_cast<UINT>(w) > kMaxImageSide || static_cast<UINT>(h) > kMaxImageSide)
        return RefuseSize(out, error, static_cast<UINT>(w), static_cast<UINT>(h), 1);
    if (size < LeastImageFileBytes(data, size, w, h, decoder)) {
        error = "image file too short for its size";
        return false;
    }
    out.info.Width = static_cast<UINT>(w);
    out.info.Height = static_cast<UINT>(h);
    out.info.Depth = 1;
    out.info.MipLevels = 1;
    out.info.Format = (comp == 4 || comp == 2) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    out.info.ResourceType = D3DRTYPE_TEXTURE;
    out.info.ImageFileFormat = decoder.format;
    if (infoOnly)
        return true;
    if (png && !PngChunksWithinFile(data, size)) {
        error = "PNG chunk longer than the file";
        out = Image{};
        return false;
    }
    if (png && !PngDataWithinPixels(data, size, error)) {
        out = Image{};
        return false;
    }
    if (&decoder == &HdrDecoder() && !HdrPixelsWithinFile(data, size, error)) {
        out = Image{};
        return false;
    }
    if (jpeg) {
        if (scans.count > kMaxJpegScans) {
            error = "JPEG of " + std::to_string(scans.count) + " scans, at most " + std::to_string(kMaxJpegScans);
            out = Image{};
            return false;
        }
        if (scans.undefinedTable) {
            error = "JPEG scan decoding with a Huffman table the file does not define before it";
            out = Image{};
            return false;
        }
        if (!scans.orderFault.empty()) {
            error = scans.orderFault;
            out = Image{};
            return false;
        }
    }
    std::vector<BYTE> deep; // a PNM of more than 8 bits a sample, read as 8
    BYTE* px = nullptr;
    if (&decoder == &PnmDecoder() && decoder.sixteenBits(data, len)) {
        deep = LoadDeepPnm(data, size, w, h, error);
        px = deep.empty() ? nullptr : deep.data();
    } else {
        decoder.forget();
        px = decoder.load(data, len, &w, &h, &comp, 4);
        if (!px)
            error = Unreadable(decoder);
    }
    if (!px) {
        out = Image{};
        return false;
    }
    ImageLevel lv;
    lv.width = static_cast<UINT>(w);
    lv.height = static_cast<UINT>(h);
    lv.pitch = lv.width * 4;
    lv.bytes.resize(size_t(lv.pitch) * lv.height);
    // RGBA in memory becomes B, G, R, A (0xAARRGGBB).
    for (size_t i = 0, n = size_t(w) * h; i < n; ++i) {
        lv.bytes[i * 4 + 0] = px[i * 4 + 2];
        lv.bytes[i * 4 + 1] = px[i * 4 + 1];
        lv.bytes[i * 4 + 2] = px[i * 4 + 0];
        lv.bytes[i * 4 + 3] = out.info.Format == D3DFMT_A8R8G8B8 ? px[i * 4 + 3] : 0xFF;
    }
    if (deep.empty())
        decoder.release(px);
    out.levels.push_back(std::move(lv));
    return true;
}

bool ReadImageFile(const std::string& path, Image& out, std::string& error, bool infoOnly) {
    std::string bytes;
    if (!ReadFile(path, bytes, kMaxImageBytes + 4096)) {
        error = "cannot read " + path;
        out = Image{};
        return false;
    }
    return ReadImage(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), out, error, infoOnly);
}

void BuildMips(Image& image, UINT levels) {
    D3DFORMAT fmt = image.info.Format;
    if (IsCompressedFormat(fmt) || image.levels.empty())
        return;
    UINT have = image.info.MipLevels;
    UINT full = FullMipCount(image.info.Width, image.info.Height,
                             image.info.ResourceType == D3DRTYPE_VOLUMETEXTURE ? image.info.Depth : 1);
    levels = std::min(levels == 0 ? full : levels, full);
    if (levels == have)
        return;
    UINT bpp = fmt == D3DFMT_L8 ? 1 : 4;
    std::vector<ImageLevel> result;
    for (UINT f = 0; f < image.faces; ++f) {
        for (UINT l = 0; l < levels; ++l) {
            if (l < have) {
                result.push_back(std::move(image.levels[size_t(f) * have + l]));
                continue;
            }
            const ImageLevel& src = result.back();
            ImageLevel dst;
            dst.width = std::max(1u, src.width / 2);
            dst.height = std::max(1u, src.height / 2);
            dst.depth = std::max(1u, src.depth / 2);
            dst.pitch = dst.width * bpp;
            dst.bytes.resize(size_t(dst.pitch) * dst.height * dst.depth);
            for (UINT z = 0; z < dst.depth; ++z)
                for (UINT y = 0; y < dst.height; ++y)
                    for (UINT x = 0; x < dst.width; ++x)
                        for (UINT c = 0; c < bpp; ++c) {
                            unsigned sum = 0, n = 0;
                            for (UINT dz = 0; dz < 2; ++dz)
                                for (UINT dy = 0; dy < 2; ++dy)
                                    for (UINT dx = 0; dx < 2; ++dx) {
                                        UINT sx = std::min(src.width - 1, x * 2 + dx);
                                        UINT sy = std::min(src.height - 1, y * 2 + dy);
                                        UINT sz = std::min(src.depth - 1, z * 2 + dz);
                                        sum += src.bytes[(size_t(sz) * src.height + sy) * src.pitch + sx * bpp + c];
                                        ++n;
                                    }
                            dst.bytes[(size_t(z) * dst.height + y) * dst.pitch + x * bpp + c] =
                                static_cast<BYTE>((sum + n / 2) / n);
                        }
            result.push_back(std::move(dst));
        }
    }
    image.levels = std::move(result);
    image.info.MipLevels = levels;
}

void ApplyColorKey(Image& image, D3DCOLOR key) {
    D3DFORMAT fmt = image.info.Format;
    if (fmt != D3DFMT_A8R8G8B8 && fmt != D3DFMT_X8R8G8B8)
        return;
    for (auto& lv : image.levels) {
        for (size_t i = 0; i + 3 < lv.bytes.size(); i += 4) {
            BYTE a = fmt == D3DFMT_X8R8G8B8 ? 0xFF : lv.bytes[i + 3];
            D3DCOLOR c = (DWORD(a) << 24) | (DWORD(lv.bytes[i + 2]) << 16) | (DWORD(lv.bytes[i + 1]) << 8) |
                         lv.bytes[i];
            if (c == key)
                std::memset(&lv.bytes[i], 0, 4);
            else if (fmt == D3DFMT_X8R8G8B8)
                lv.bytes[i + 3] = 0xFF;
        }
    }
    image.info.Format = D3DFMT_A8R8G8B8;
}

} // namespace Platform
