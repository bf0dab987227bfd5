// The image library's BMP decoder alone (see ImageDecoders.h).
#define STBI_ONLY_BMP
#include "platform/d3dx/ImageDecoderBuild.h"

namespace Platform {
const ImageDecoder& BmpDecoder() { return BuiltDecoder("BMP", D3DXIFF_BMP); }
} // namespace Platform
