// The image library's PNM decoder alone (see ImageDecoders.h).
#define STBI_ONLY_PNM
#include "platform/d3dx/ImageDecoderBuild.h"

namespace Platform {
const ImageDecoder& PnmDecoder() { return BuiltDecoder("PNM", D3DXIFF_PPM); }
} // namespace Platform
