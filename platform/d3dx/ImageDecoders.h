#pragma once
// The image library's decoders, one for each kind of picture file it reads,
// each built with its own kind alone. The library's own loader tries every
// kind in turn and decodes a file as the first whose test it passes, which
// need not be the kind the reader checked it as (a JPEG behind a fill byte
// passed the JPEG test after the reader had taken it for a TGA). The reader
// decides the kind once, from the file's first bytes, and calls that kind's
// decoder only.
#include "platform/d3dx/d3dx9.h"

namespace Platform {

struct ImageDecoder {
    const char* kind; // "JPEG", "PNG", "BMP", "TGA"..., for the refusal lines
    // What the reader reports as the file's format. GIF, PSD and PIC have no
    // value of their own and are reported as TGA, as they always were.
    D3DXIMAGE_FILEFORMAT format;
    // The size and channels the file's header gives; 0 when this kind's
    // decoder cannot read the header.
    int (*info)(const unsigned char* data, int size, int* width, int* height, int* channels);
    // The whole picture in `wanted` channels a pixel, freed with release;
    // null when this kind's decoder cannot read it.
    unsigned char* (*load)(const unsigned char* data, int size, int* width, int* height, int* channels,
                           int wanted);
    // Whether the file's header gives more than 8 bits a channel.
    int (*sixteenBits)(const unsigned char* data, int size);
    // The whole picture of such a file, 16 bits a sample, as the file holds
    // the samples (not scaled to 16 bits), freed with release; `wanted` 0
    // keeps the file's own channels.
    unsigned short* (*load16)(const unsigned char* data, int size, int* width, int* height, int* channels,
                              int wanted);
    void (*release)(void* pixels);
    // Why this decoder's last failed call on this thread failed; null when
    // it gave no reason since the last forget.
    const char* (*failure)();
    // Drops the reason of an earlier failure, so that a call that fails
    // without one is not given another picture's.
    void (*forget)();
};

const ImageDecoder& JpegDecoder();
const ImageDecoder& PngDecoder();
const ImageDecoder& BmpDecoder();
const ImageDecoder& TgaDecoder();
const ImageDecoder& GifDecoder();
const ImageDecoder& PsdDecoder();
const ImageDecoder& PicDecoder();
const ImageDecoder& PnmDecoder();
const ImageDecoder& HdrDecoder();

} // namespace Platform
