// Textures from image files, image information, and surfaces saved to files.
#include <stb/stb_image_write.h>

#include <cstring>

#include "platform/d3dx/ImageFile.h"
#include "platform/d3dx/ImageReason.h"
#include "platform/gfx/GLResources.h"
#include "platform/os/Paths.h"

namespace {

// This thread's last failure, prefixed with the file name when there is one.
thread_local std::string t_imageError;
// The same failure without the file name.
thread_local std::string t_imageReason;
// Set only when the reader marks the image as oversized; Load clears it on every call.
thread_local std::string t_sizeRefusal;

// The file (when there is one) and why it failed; the reason is also kept
// alone for lines that name the file already.
HRESULT Fail(LPCSTR file, const std::string& why, HRESULT hr = D3DXERR_INVALIDDATA) {
    // For example, file a.png with reason "bad header" stores "bad header" here and "a.png: bad
    // header" below.
    t_imageReason = why;
    t_imageError = file ? std::string(file) + ": " + why : why;
    return hr;
}

// infoOnly is passed straight to the reader; D3DXGetImageInfoFromFileA sets it.
HRESULT Load(LPCSTR srcFile, Platform::Image& image, bool infoOnly = false) {
    t_sizeRefusal.clear();
    if (!srcFile)
        return Fail(nullptr, "no file name", D3DERR_INVALIDCALL);
    std::string error;
    if (!Platform::ReadImageFile(srcFile, image, error, infoOnly)) {
        // Told apart after the read, so the read's own refusal of a FIFO or
        // a folder in place of the picture is reported too.
        if (!Platform::FileExists(srcFile))
            return Fail(srcFile, "file not found", D3DERR_NOTAVAILABLE);
        // An oversized image records the size refusal and also the general error below.
        if (image.oversized)
            t_sizeRefusal = std::string(srcFile) + ": " + error;
        return Fail(srcFile, error);
    }
    // A successful read clears both error strings, so they describe only the latest failure.
    t_imageError.clear();
    t_imageReason.clear();
    return D3D_OK;
}

void CopyRows(const Platform::ImageLevel& src, D3DLOCKED_RECT& dst, D3DFORMAT format) {
    // Compressed formats store rows of 4x4 blocks, so a 10-pixel-high level copies (10+3)/4 = 3
    // block rows. Each copy takes the source pitch and the destination advances by the lock's
    // pitch.
    UINT rows = Platform::IsCompressedFormat(format) ? (src.height + 3) / 4 : src.height;
    for (UINT r = 0; r < rows; ++r)
        std::memcpy(static_cast<BYTE*>(dst.pBits) + size_t(r) * dst.Pitch, src.bytes.data() + size_t(r) * src.pitch,
                    src.pitch);
}

} // namespace

const char* D3DXGetLastImageError() { return t_imageError.c_str(); }

const char* D3DXGetLastImageReason() { return t_imageReason.c_str(); }

const char* D3DXGetLastImageSizeRefusal() { return t_sizeRefusal.c_str(); }

HRESULT D3DXGetImageInfoFromFileA(LPCSTR srcFile, D3DXIMAGE_INFO* info) {
    if (!info)
        return D3DERR_INVALIDCALL;
    Platform::Image image;
    HRESULT hr = Load(srcFile, image, true);
    if (SUCCEEDED(hr))
        *info = image.info;
    return hr;
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, LPCSTR srcFile, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD, DWORD,
                                     D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                     IDirect3DTexture9** texture) {
    if (!device || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    Platform::Image image;
    HRESULT hr = Load(srcFile, image);
    if (FAILED(hr))
        return hr;
    if (image.info.ResourceType != D3DRTYPE_TEXTURE)
        return Fail(srcFile, "not a 2D image");
    // Zero and D3DX_DEFAULT keep the file's size; any other value must match exactly. A 256x256
    // file asked for at 128 wide is refused.
    if ((width != 0 && width != D3DX_DEFAULT && width != image.info.Width) ||
        (height != 0 && height != D3DX_DEFAULT && height != image.info.Height))
        return Fail(srcFile, "resizing is not supported", D3DERR_INVALIDCALL);
    if (srcInfo)
        *srcInfo = image.info;
    // A color key of zero means none is applied.
    if (colorKey)
        Platform::ApplyColorKey(image, colorKey);
    // Zero or D3DX_DEFAULT ask for the full chain, and D3DX_FROM_FILE takes the count stored in
    // the file.
    UINT levels = (mipLevels == D3DX_DEFAULT || mipLevels == 0) ? 0 : mipLevels;
    if (mipLevels == D3DX_FROM_FILE)
        levels = image.info.MipLevels;
    // Uncompressed images get mips from BuildMips. Compressed ones can use only the levels stored
    // in the file, so a request of zero or more than stored falls back to the stored count.
    if (!Platform::IsCompressedFormat(image.info.Format))
        Platform::BuildMips(image, levels);
    else if (levels == 0 || levels > image.info.MipLevels)
        levels = image.info.MipLevels;
    // The final count never exceeds image.info.MipLevels: asking for 3 when 9 exist gives 3, and
    // zero takes all of them.
    levels = levels == 0 ? image.info.MipLevels : std::min(levels, image.info.MipLevels);
    D3DFORMAT fmt = image.info.Format;
    // D3DFMT_UNKNOWN and D3DFMT_FROM_FILE both keep the file's format; any other differing format
    // is refused.
    if (format != D3DFMT_UNKNOWN && format != D3DFMT_FROM_FILE && format != fmt)
        return Fail(srcFile, "format conversion is not supported", D3DERR_INVALIDCALL);
    IDirect3DTexture9* t = nullptr;
    hr = device->CreateTexture(image.info.Width, image.info.Height, levels, usage, fmt, pool, &t, nullptr);
    if (FAILED(hr))
        return Fail(srcFile, "the device refused the texture", hr);
    // Each decoded level becomes the texture's own memory copy as it is:
    // a picture is held once beside what GL holds, never twice.
    for (UINT l = 0; l < levels && l < t->GetLevelCount(); ++l) {
        // When TakeTextureLevel takes the decoded bytes, the level is done. Otherwise they are
        // copied through a lock, and a level that cannot be locked is left unfilled while the
        // texture is still returned.
        if (Platform::TakeTextureLevel(t, 0, l, image.levels[l].bytes))
            continue;
        D3DLOCKED_RECT r;
        if (FAILED(t->LockRect(l, &r, nullptr, 0)))
            continue;
        CopyRows(image.levels[l], r, fmt);
        t->UnlockRect(l);
    }
    *texture = t;
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR srcFile, IDirect3DTexture9** texture) {
    // Full size, file format, managed pool and the default mip count.
    return D3DXCreateTextureFromFileExA(device, srcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                        nullptr, texture);
}

HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice9* device, LPCSTR srcFile, IDirect3DCubeTexture9** texture) {
    if (!device || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    Platform::Image image;
    HRESULT hr = Load(srcFile, image);
    if (FAILED(hr))
        return hr;
    if (image.info.ResourceType != D3DRTYPE_CUBETEXTURE)
        return Fail(srcFile, "not a cube map");
    IDirect3DCubeTexture9* t = nullptr;
    // Width serves as the edge length; usage is 0 and the pool is managed, whatever the file
    // holds.
    hr = device->CreateCubeTexture(image.info.Width, image.info.MipLevels, 0, image.info.Format, D3DPOOL_MANAGED, &t,
                                   nullptr);
    if (FAILED(hr))
        return Fail(srcFile, "the device refused the texture", hr);
    for (UINT f = 0; f < 6; ++f)
        for (UINT l = 0; l < image.info.MipLevels && l < t->GetLevelCount(); ++l) {
            // Levels are stored face by face: face f, level l sits at f*MipLevels+l, so with 9
            // levels face 2, level 1 is entry 19.
            Platform::ImageLevel& level = image.levels[size_t(f) * image.info.MipLevels + l];
            if (Platform::TakeTextureLevel(t, f, l, level.bytes))
                continue;
            D3DLOCKED_RECT r;
            auto face = static_cast<D3DCUBEMAP_FACES>(f);
            if (FAILED(t->LockRect(face, l, &r, nullptr, 0)))
                continue;
            CopyRows(level, r, image.info.Format);
            t->UnlockRect(face, l);
        }
    *texture = t;
    return D3D_OK;
}

HRESULT D3DXCreateVolumeTextureFromFileA(IDirect3DDevice9* device, LPCSTR srcFile,
                                         IDirect3DVolumeTexture9** texture) {
    if (!device || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    Platform::Image image;
    HRESULT hr = Load(srcFile, image);
    if (FAILED(hr))
        return hr;
    if (image.info.ResourceType != D3DRTYPE_VOLUMETEXTURE)
        return Fail(srcFile, "not a volume");
    IDirect3DVolumeTexture9* t = nullptr;
    hr = device->CreateVolumeTexture(image.info.Width, image.info.Height, image.info.Depth, image.info.MipLevels, 0,
                                     image.info.Format, D3DPOOL_MANAGED, &t, nullptr);
    if (FAILED(hr))
        return Fail(srcFile, "the device refused the texture", hr);
    for (UINT l = 0; l < image.info.MipLevels && l < t->GetLevelCount(); ++l) {
        if (Platform::TakeTextureLevel(t, 0, l, image.levels[l].bytes))
            continue;
        D3DLOCKED_BOX b;
        if (FAILED(t->LockBox(l, &b, nullptr, 0)))
            continue;
        const auto& src = image.levels[l];
        // Copies the whole level at once, limited to the smaller of the decoded size and slice
        // pitch times depth.
        std::memcpy(b.pBits, src.bytes.data(), std::min<size_t>(src.bytes.size(), size_t(b.SlicePitch) * src.depth));
        t->UnlockBox(l);
    }
    *texture = t;
    return D3D_OK;
}

HRESULT D3DXSaveSurfaceToFileA(LPCSTR destFile, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* srcSurface,
                               const PALETTEENTRY*, const RECT* srcRect) {
    // Any source rectangle is refused, so only whole surfaces are saved.
    if (!destFile || !srcSurface || srcRect)
        return D3DERR_INVALIDCALL;
    std::vector<DWORD> px;
    UINT w = 0, h = 0;
    if (!Platform::ReadSurfacePixels(srcSurface, px, w, h))
        return Fail(nullptr, "the surface cannot be read", D3DERR_INVALIDCALL);
    // Packed three bytes per pixel with no row padding, which also fixes the PNG stride below at
    // w*3.
    std::vector<BYTE> rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < px.size(); ++i) {
        // Bits 16-23 become the first channel, bits 8-15 the second and the low byte the third;
        // the top byte is dropped. 0x00FF8040 gives 255, 128, 64.
        rgb[i * 3 + 0] = static_cast<BYTE>(px[i] >> 16);
        rgb[i * 3 + 1] = static_cast<BYTE>(px[i] >> 8);
        rgb[i * 3 + 2] = static_cast<BYTE>(px[i]);
    }
    std::string path = Platform::NativePath(destFile);
    int ok = 0;
    int iw = static_cast<int>(w), ih = static_cast<int>(h);
    switch (format) {
    // JPEG is written at quality 90.
    case D3DXIFF_JPG: ok = stbi_write_jpg(path.c_str(), iw, ih, 3, rgb.data(), 90); break;
    case D3DXIFF_BMP: ok = stbi_write_bmp(path.c_str(), iw, ih, 3, rgb.data()); break;
    case D3DXIFF_PNG: ok = stbi_write_png(path.c_str(), iw, ih, 3, rgb.data(), iw * 3); break;
    case D3DXIFF_TGA: ok = stbi_write_tga(path.c_str(), iw, ih, 3, rgb.data()); break;
    default: return Fail(nullptr, "unsupported file format", D3DERR_INVALIDCALL);
    }
    // The stb writers return zero when writing fails.
    if (!ok)
        return Fail(nullptr, std::string("cannot write ") + destFile, E_FAIL);
    t_imageError.clear();
    t_imageReason.clear();
    return D3D_OK;
}
