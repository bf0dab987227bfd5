#pragma once
// Image files read into memory: BMP, PNG, JPG and TGA (and GIF, PSD, PIC,
// PNM and HDR) through stb_image, and DDS files through our own reader (2D,
// cube and volume images in A8R8G8B8, X8R8G8B8, L8, DXT1, DXT3 and DXT5).
//
// A file's kind is decided once, from its first bytes ("DDS ", the PNG
// signature, "BM", a JPEG's start marker after any 0xFF fill bytes...; a
// file of no known signature is taken for a TGA, which has none), and the
// file is checked and decoded as that kind only, never as another.
//
// The size in a file's header is checked before any pixel is decoded or
// allocated: images are capped at 4096 pixels a side (width, height and a
// volume's depth) and 512 MB of pixel data, and every size, mip count and face in a DDS header is
// checked against the file's length. Before the decoder sees a file, a JPEG
// of more than 4096 scans, or with a scan naming a Huffman table the file
// does not define before it, is refused from its markers (one with a
// Huffman table of more than 256 codes even before its header is read),
// a PNG's data is inflated through a small buffer and refused when it
// comes to more than its declared pixels need or breaks off, a PNG with a
// palette chunk after its data or a second one is refused, and an HDR
// file's run-length rows are walked and refused when they break off. A
// BMP, TGA or binary PNM is refused when it is shorter than its pixels
// need. A binary PNM's samples (of 8 or 16 bits) are scaled by its largest
// value, which must be 1 to 65535; ASCII PNMs (P1-P3) and P4 bitmaps are
// not read. A BMP of the oldest header (12 bytes) reads with every entry
// of its palette. Each kind's checks are declared in ImageChecks.h.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/d3dx/d3dx9.h"

namespace Platform {

struct ImageLevel {
    UINT width = 0, height = 0, depth = 1;
    UINT pitch = 0; // bytes per row (per row of 4x4 blocks for DXT)
    std::vector<BYTE> bytes;
};

struct Image {
    D3DXIMAGE_INFO info{};
    UINT faces = 1; // 6 for a cube
    // face-major: levels[face * info.MipLevels + level]
    std::vector<ImageLevel> levels;
    // Set when the file was refused for the size its header claims; info then
    // holds that size (Width, Height, Depth) and levels stay empty.
    bool oversized = false;
};

// The largest picture of the demo is 1024 x 768; no texture, map picture,
// screen image or volume needs more than 4096 a side.
constexpr UINT kMaxImageSide = 4096;
constexpr UINT kMaxImageDepth = kMaxImageSide;
constexpr size_t kMaxImageBytes = size_t(512) << 20;

bool IsCompressedFormat(D3DFORMAT format);
// Bytes of one level; 0 for an unsupported format.
size_t LevelBytes(D3DFORMAT format, UINT width, UINT height, UINT depth, UINT* pitch = nullptr);
UINT FullMipCount(UINT width, UINT height, UINT depth = 1);

// With infoOnly only the header is checked and the levels stay empty.
bool ReadDds(const BYTE* data, size_t size, Image& out, std::string& error, bool infoOnly = false);
bool ReadImage(const BYTE* data, size_t size, Image& out, std::string& error, bool infoOnly = false);
bool ReadImageFile(const std::string& path, Image& out, std::string& error, bool infoOnly = false);

// Box-filters level 0 of each face down to `levels` levels (uncompressed
// formats only; compressed images keep what they have).
void BuildMips(Image& image, UINT levels);
// Pixels equal to key (A8R8G8B8 / X8R8G8B8 images, compared as ARGB with
// X read as 0xFF) become 0; X8R8G8B8 images become A8R8G8B8.
void ApplyColorKey(Image& image, D3DCOLOR key);

} // namespace Platform
