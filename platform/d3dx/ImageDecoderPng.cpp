// The image library's PNG decoder alone (see ImageDecoders.h).
#define STBI_ONLY_PNG
#include "platform/d3dx/ImageDecoderBuild.h"

namespace Platform {
const ImageDecoder& PngDecoder() { return BuiltDecoder("PNG", D3DXIFF_PNG); }
} // namespace Platform
