// The image library's GIF decoder alone (see ImageDecoders.h).
#define STBI_ONLY_GIF
#include "platform/d3dx/ImageDecoderBuild.h"

namespace Platform {
const ImageDecoder& GifDecoder() { return BuiltDecoder("GIF", D3DXIFF_TGA); }
} // namespace Platform
