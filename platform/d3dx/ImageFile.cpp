#include "platform/d3dx/ImageFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/d3dx/ImageChecks.h"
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

// A decoder's refusal, named by its kind. The library gives no reason for
// some refusals; those are named as such. The PNG decoder's line for a chunk
// it does not know begins with the chunk's type as the file holds it, so a
// byte outside printable ASCII is written as \xNN, keeping the log a text.
std::string Unreadable(const ImageDecoder& decoder) {
    // An empty reason comes from that line too: a type whose first byte is
    // zero ends it at once.
    const char* reason = decoder.failure();
    std::string line = std::string("unreadable ") + decoder.kind + ": ";
    if (!reason || !*reason)
        return line + "no reason given";
    for (const char* c = reason; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x20 && byte < 0x7F) {
            line += *c;
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            line += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
        }
    }
    return line;
}

namespace {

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

// The fewest bytes a file of w x h pixels of its kind can hold (see
// ImageChecks.h): BMP, TGA and binary PNM files have a bound. Other kinds
// get 0: a JPEG or PNG of a few hundred bytes may well hold a whole picture,
// and what any of them costs is bounded by the largest side a picture may
// have.
size_t LeastImageFileBytes(const BYTE* data, size_t size, int w, int h, const ImageDecoder& decoder) {
    if (&decoder == &PnmDecoder())
        return PnmLeastFileBytes(data, size, w, h);
    if (&decoder == &TgaDecoder())
        return TgaLeastFileBytes(data, size, w, h);
    if (&decoder == &BmpDecoder())
        return BmpLeastFileBytes(data, size, w, h);
    return 0;
}

// Why a decoder's header read refused a file. The read gives one reason
// for all it refuses ("unknown image type"), so what the reader can tell
// from the file's structure is named: a PNG's chunks cut by the file's end
// or its palette, a BMP's form the decoder does not read. A PNG is walked
// only behind its whole signature; other bytes are no PNG's chunks.
std::string HeaderRefusal(const ImageDecoder& decoder, const BYTE* data, size_t size) {
    static const BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::string error;
    if (&decoder == &PngDecoder() && size >= 8 && std::memcmp(data, kPngSignature, 8) == 0 &&
        (!PngChunksWithinFile(data, size, error) || !PngPaletteValid(data, size, error)))
        return error;
    if (&decoder == &BmpDecoder() && !BmpHeaderReadable(data, size, error))
        return error;
    return Unreadable(decoder);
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
    // The PNMs the decoder has no reading of (ASCII P1-P3, the bitmap P4)
    // would be taken for a TGA, which has no signature, and refused as one.
    if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '4') {
        error = "PNM P1-P4 not read";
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
    decoder.forget();
    if (!decoder.info(data, static_cast<int>(size), &w, &h, &comp)) {
        error = HeaderRefusal(decoder, data, size);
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
    if (&decoder == &PnmDecoder() && !PnmLargestValueValid(data, size, error))
        return false;
    out.info.Width = static_cast<UINT>(w);
    out.info.Height = static_cast<UINT>(h);
    out.info.Depth = 1;
    out.info.MipLevels = 1;
    out.info.Format = (comp == 4 || comp == 2) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    out.info.ResourceType = D3DRTYPE_TEXTURE;
    out.info.ImageFileFormat = decoder.format;
    if (infoOnly)
        return true;
    if (&decoder == &BmpDecoder() && !BmpPaletteCountValid(data, size, error)) {
        out = Image{};
        return false;
    }
    // A BMP of the oldest header goes to the decoder and its checks as the
    // same picture with the 40-byte header, whose palette it counts right.
    const std::vector<BYTE> widened = &decoder == &BmpDecoder() ? BmpWithInfoHeader(data, size) : std::vector<BYTE>{};
    if (!widened.empty()) {
        data = widened.data();
        size = widened.size();
    }
    const int len = static_cast<int>(size);
    if (png && !PngChunksWithinFile(data, size, error)) {
        out = Image{};
        return false;
    }
    if (png && !PngPaletteValid(data, size, error)) {
        out = Image{};
        return false;
    }
    if (png && !PngDataWithinPixels(data, size, error)) {
        out = Image{};
        return false;
    }
    if (png && !PngPixelsWithinPalette(data, size, error)) {
        out = Image{};
        return false;
    }
    if (&decoder == &BmpDecoder() && !BmpPixelsWithinPalette(data, size, error)) {
        out = Image{};
        return false;
    }
    if (&decoder == &HdrDecoder() && !HdrPixelsWithinFile(data, size, error)) {
        out = Image{};
        return false;
    }
    if (&decoder == &GifDecoder() && !GifHasImage(data, size, error)) {
        out = Image{};
        return false;
    }
    if (std::string refusal = jpeg ? JpegScansRefusal(scans) : std::string(); !refusal.empty()) {
        error = std::move(refusal);
        out = Image{};
        return false;
    }
    std::vector<BYTE> pnm; // a PNM's samples, scaled by its largest value
    BYTE* px = nullptr;
    if (&decoder == &PnmDecoder()) {
        pnm = LoadPnm(data, size, w, h, error);
        px = pnm.empty() ? nullptr : pnm.data();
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
    if (pnm.empty())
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
