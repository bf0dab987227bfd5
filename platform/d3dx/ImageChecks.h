#pragma once
// The reader's checks of each kind of picture file, made on the file's bytes
// before that kind's decoder sees them (ImageFile.cpp decides the kind and
// calls them; each kind's checks live in ImageChecks<Kind>.cpp, beside
// ImageDecoder<Kind>.cpp). Each check walks the file as the decoder would
// read it and refuses what the decoder would take but should not: a file
// that would have it allocate far more than the file holds, read on past
// the file's end for good, or show memory it never wrote. What the decoder
// refuses itself is left to it, so such a file keeps the decoder's reason,
// unless the decoder gives none that says what the file holds (a PNG cut
// before its end chunk, a BMP of a form it does not read): then the check
// names it.
// Every check takes any bytes: it reads none outside [data, data + size).
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/d3dx/d3dx9.h"

namespace Platform {

struct ImageDecoder;

// A little-endian 32-bit number at p (four bytes must be there).
inline DWORD Read32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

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

// A decoder's refusal, named by its kind ("unreadable PNG: ..."), with the
// reason its last failed call gave, or "no reason given".
std::string Unreadable(const ImageDecoder& decoder);

// The fewest bytes a file of w x h pixels (w, h > 0, each at most the
// largest side) of that kind can hold, given its header (a BMP's pixels
// counted from where its header says they begin, past its palette). The
// BMP and TGA decoders fill a short file's missing pixels instead of
// failing, and the PNM decoder leaves them as its fresh buffer held them,
// so without these a header of a few bytes could stand for an image of
// hundreds of megabytes, and a cut file read with pixels it does not hold.
size_t PnmLeastFileBytes(const BYTE* data, size_t size, int w, int h);
size_t TgaLeastFileBytes(const BYTE* data, size_t size, int w, int h);
size_t BmpLeastFileBytes(const BYTE* data, size_t size, int w, int h);

// Whether a BMP whose header the decoder refuses is of a form the reader
// can name; when it is, false with the reason in error ("BMP OS/2 header of
// 64 bytes is not read", "BMP run-length compression (RLE8) is not read").
bool BmpHeaderReadable(const BYTE* data, size_t size, std::string& error);
// Whether a BMP of fewer than 16 bits a pixel has a palette of 1 to 256
// entries, as the decoder counts them; when not, false with the reason in
// error ("BMP palette of 257 entries"). The decoder must have read the
// header.
bool BmpPaletteCountValid(const BYTE* data, size_t size, std::string& error);

// A BMP with the oldest header (12 bytes, palette entries of 3 bytes) of
// fewer than 16 bits a pixel as the same picture with the 40-byte header,
// which the decoder reads with the file's palette; empty for any other
// file (ImageChecksBmp.cpp tells why). The file must hold a header
// (BmpLeastFileBytes).
std::vector<BYTE> BmpWithInfoHeader(const BYTE* data, size_t size);

// Whether a binary PNM's largest sample value is one the format allows (1
// to 65535); when not, false with the reason in error. A value above 65535
// that the decoder reads as one is refused by the decoder.
bool PnmLargestValueValid(const BYTE* data, size_t size, std::string& error);
// A binary PNM (P5 grey, P6 RGB, of 8 or 16 bits a sample) as RGBA of 8
// bits a channel, each sample scaled by the file's largest value (w x h
// pixels, w and h set from the file); empty, with the reason in error, when
// the decoder refuses it. The file must be at least PnmLeastFileBytes long.
std::vector<BYTE> LoadPnm(const BYTE* data, size_t size, int& w, int& h, std::string& error);

// Whether every chunk of a PNG, up to its end chunk, claims no more bytes
// than the file has left, and the end chunk is there; when not, false with
// the reason in error ("PNG chunk longer than the file", "PNG file ends
// before IEND").
bool PngChunksWithinFile(const BYTE* data, size_t size, std::string& error);
// Whether a PNG's palette is one the format allows: at most one palette
// chunk, before the first data chunk, of 1 to 256 whole entries, and one
// there when the picture is paletted; when not, false with the reason in
// error ("PNG palette chunk after the image data", "PNG second palette
// chunk", "PNG palette missing", "PNG palette of 257 entries").
bool PngPaletteValid(const BYTE* data, size_t size, std::string& error);
// Whether a PNG's picture data inflates to no more than its declared pixels
// need, and ends; when not, false with the reason in error ("PNG data past
// the 5 bytes its pixels need"). The chunks must lie within the file
// (PngChunksWithinFile).
bool PngDataWithinPixels(const BYTE* data, size_t size, std::string& error);

// Whether every pixel of a paletted PNG, or of a BMP of 1, 4 or 8 bits a
// pixel, names an entry of the file's palette; when not, false with the
// reason in error ("PNG pixel names palette entry 200 of 2"). The PNG's
// palette must be valid (PngPaletteValid) and its data inflate within its
// pixels (PngDataWithinPixels); the BMP must hold its header
// (BmpLeastFileBytes).
bool PngPixelsWithinPalette(const BYTE* data, size_t size, std::string& error);
bool BmpPixelsWithinPalette(const BYTE* data, size_t size, std::string& error);

// Where a JPEG's start marker ends (past any 0xFF fill bytes before it), or
// 0 when the file does not begin as a JPEG.
size_t JpegStartEnd(const BYTE* data, size_t size);

// What the walk of a JPEG's markers found (CountJpegScans).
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
    // Why the scans are refused for their order (ImageChecksJpeg.cpp): the
    // first scan that breaks it or names a component not in the frame, or a
    // component none of them names; empty when none.
    std::string orderFault;
};

// The scans of a JPEG whose start marker ends at `from` (JpegStartEnd),
// counted and checked by walking its markers once, a look at each byte at
// most.
JpegScans CountJpegScans(const BYTE* data, size_t size, size_t from);
// Why a JPEG whose header the decoder read is not given to it for its
// pixels, from what its scans showed ("JPEG of 4097 scans, at most 4096");
// empty when it may be. A table of more than 256 codes is not among these:
// it is refused before the header is read.
std::string JpegScansRefusal(const JpegScans& scans);

// Whether a GIF has an image before its end block; when not, false with
// the reason in error ("GIF without an image").
bool GifHasImage(const BYTE* data, size_t size, std::string& error);

// Whether an HDR file holds every byte the decoder reads for its pixels;
// when not, false with the reason in error ("HDR pixel data ending inside
// row 3 of 8").
bool HdrPixelsWithinFile(const BYTE* data, size_t size, std::string& error);

} // namespace Platform
