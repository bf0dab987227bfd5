// The image library's HDR decoder alone (see ImageDecoders.h).
#define STBI_ONLY_HDR
#include "platform/d3dx/ImageDecoderBuild.h"

namespace Platform {
const ImageDecoder& HdrDecoder() { return BuiltDecoder("HDR", D3DXIFF_HDR); }
} // namespace Platform
