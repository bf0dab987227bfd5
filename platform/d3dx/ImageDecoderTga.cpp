// The image library's TGA decoder alone (see ImageDecoders.h).
#define STBI_ONLY_TGA
#include "platform/d3dx/ImageDecoderBuild.h"

namespace Platform {
const ImageDecoder& TgaDecoder() { return BuiltDecoder("TGA", D3DXIFF_TGA); }
} // namespace Platform
