// The image library's JPEG decoder alone (see ImageDecoders.h).
#define STBI_ONLY_JPEG
#include "platform/d3dx/ImageDecoderBuild.h"

namespace Platform {
const ImageDecoder& JpegDecoder() { return BuiltDecoder("JPEG", D3DXIFF_JPG); }
} // namespace Platform
