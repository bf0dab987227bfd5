// Textures made from picture files on a real device: every level of every
// kind of file keeps the pixels it had when the loaders were first checked
// (each level's bytes as the texture holds them, hashed; the JPEG row pins
// the system's decoder too), in memory and in GL alike; cube and volume
// files keep every face and level; and pictures of the largest size a
// texture may have, held in files of a few kilobytes, load whole.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "common/LargePictures.h"
#include "common/OversizedImages.h"
#include "common/OffscreenDevice.h"
#include "platform/d3dx/d3dx9.h"
#include "platform/gfx/GLResources.h"

namespace {

namespace fs = std::filesystem;

// The colour of pixel (x, y) of the test pictures: no two neighbours alike,
// alpha running through its range.
void Colour(int x, int y, uint8_t* rgba) {
    rgba[0] = uint8_t(x * 37 + y * 11);
    rgba[1] = uint8_t(x * 5 + y * 53);
    rgba[2] = uint8_t((x ^ y) * 29);
    rgba[3] = uint8_t(x * 13 + y * 7);
}

std::vector<uint8_t> Pixels(int w, int h, int channels) {
    std::vector<uint8_t> px(size_t(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t c[4];
            Colour(x, y, c);
            if (channels == 1) c[0] = uint8_t(c[0] / 2 + c[1] / 2);
            std::memcpy(&px[(size_t(y) * w + x) * channels], c, size_t(channels));
        }
    return px;
}

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

std::vector<uint8_t> Png(int w, int h, int channels) {
    std::vector<uint8_t> out;
    const std::vector<uint8_t> px = Pixels(w, h, channels);
    stbi_write_png_to_func(Append, &out, w, h, channels, px.data(), w * channels);
    return out;
}
std::vector<uint8_t> Jpg(int w, int h) {
    std::vector<uint8_t> out;
    const std::vector<uint8_t> px = Pixels(w, h, 3);
    stbi_write_jpg_to_func(Append, &out, w, h, 3, px.data(), 80);
    return out;
}
std::vector<uint8_t> Bmp(int w, int h) {
    std::vector<uint8_t> out;
    const std::vector<uint8_t> px = Pixels(w, h, 3);
    stbi_write_bmp_to_func(Append, &out, w, h, 3, px.data());
    return out;
}
std::vector<uint8_t> Tga(int w, int h) {
    std::vector<uint8_t> out;
    const std::vector<uint8_t> px = Pixels(w, h, 4);
    stbi_write_tga_to_func(Append, &out, w, h, 4, px.data());
    return out;
}

// A picture file of the reader tests' folder, made by ImageMagick from a
// 13 x 7 PPM of the test pictures' colours: the PPM as it wrote it again, of
// 16 bits a sample and of 10 (largest value 1023), and its grey PGM, of 8
// and of 16 bits.
std::vector<uint8_t> PictureFile(const char* name) {
    std::ifstream f(std::string(VORNA_SOURCE_DIR) + "/tests/platform/d3dx/pictures/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A DDS of one level: A8R8G8B8, X8R8G8B8 (alpha bytes left as they are) or L8.
std::vector<uint8_t> Dds(UINT w, UINT h, D3DFORMAT format) {
    std::vector<uint8_t> b(128, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    std::memcpy(&b[0], "DDS ", 4);
    put(4, 124);
    put(8, 0x1007u);
    put(12, h);
    put(16, w);
    put(76, 32);
    if (format == D3DFMT_L8) {
        put(80, 0x20000u);
        put(88, 8);
    } else {
        put(80, 0x40u | (format == D3DFMT_A8R8G8B8 ? 0x1u : 0u));
        put(88, 32);
        put(92, 0xFF0000u);
        put(96, 0xFF00u);
        put(100, 0xFFu);
        put(104, format == D3DFMT_A8R8G8B8 ? 0xFF000000u : 0u);
    }
    put(108, 0x1000u);
    const int channels = format == D3DFMT_L8 ? 1 : 4;
    const std::vector<uint8_t> px = Pixels(int(w), int(h), channels);
    for (size_t i = 0; i < px.size(); i += size_t(channels)) {
        if (channels == 1) {
            b.push_back(px[i]);
        } else {
            b.insert(b.end(), {px[i + 2], px[i + 1], px[i], px[i + 3]});
        }
    }
    return b;
}

// Level l as GL holds it, in the texture's own layout (rows of B, G, R, A
// bytes, or of grey bytes for L8).
std::vector<uint8_t> GlLevel(IDirect3DTexture9* t, UINT l, const D3DSURFACE_DESC& desc) {
    const bool grey = desc.Format == D3DFMT_L8;
    std::vector<uint8_t> bytes(size_t(desc.Width) * desc.Height * (grey ? 1 : 4));
    glBindTexture(GL_TEXTURE_2D, Platform::TextureName(t));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, GLint(l), grey ? GL_RED : GL_BGRA,
                  grey ? GL_UNSIGNED_BYTE : GL_UNSIGNED_INT_8_8_8_8_REV, bytes.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return bytes;
}

// An A8R8G8B8 DDS with every level of a w x h x depth volume, or of six
// w x w cube faces; byte i of the pixels is i * 7 + i / 251, so no two
// faces, levels or slices hold the same bytes.
std::vector<uint8_t> DdsChain(UINT w, UINT h, UINT depth, UINT mips, bool cube) {
    std::vector<uint8_t> b = VornaTest::DdsHeader(w, h, depth);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    put(8, 0x1007u | 0x20000u | (depth > 1 ? 0x800000u : 0u));
    put(28, mips);
    if (cube) put(112, 0xFE00u);
    size_t bytes = 0;
    for (UINT f = 0; f < (cube ? 6u : 1u); ++f)
        for (UINT l = 0; l < mips; ++l)
            bytes += size_t(std::max(1u, w >> l)) * std::max(1u, h >> l) * std::max(1u, depth >> l) * 4;
    for (size_t i = 0; i < bytes; ++i) b.push_back(uint8_t(i * 7 + i / 251));
    return b;
}

// FNV-1a over each level's size and rows as the texture keeps them in
// memory; every level GL holds must be the same pixels (X8R8G8B8 read back
// with alpha 1).
uint64_t LevelsHash(IDirect3DTexture9* t) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
    };
    for (UINT l = 0; l < t->GetLevelCount(); ++l) {
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT r{};
        if (t->GetLevelDesc(l, &desc) != D3D_OK || t->LockRect(l, &r, nullptr, D3DLOCK_READONLY) != D3D_OK) return 0;
        const UINT rowBytes = desc.Format == D3DFMT_L8 ? desc.Width : desc.Width * 4;
        mix(&desc.Width, 4);
        mix(&desc.Height, 4);
        std::vector<uint8_t> memory;
        for (UINT y = 0; y < desc.Height; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(r.pBits) + size_t(y) * r.Pitch;
            mix(row, rowBytes);
            memory.insert(memory.end(), row, row + rowBytes);
        }
        t->UnlockRect(l);
        if (desc.Format == D3DFMT_X8R8G8B8)
            for (size_t i = 3; i < memory.size(); i += 4) memory[i] = 0xFF;
        EXPECT_EQ(GlLevel(t, l, desc), memory) << "level " << l;
    }
    return h;
}

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return !bytes.empty() && f.good();
}

class TextureFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_gfx.Create()) GTEST_SKIP() << "no GL context";
        m_dir = VornaTest::FreshFolder();
    }
    VornaTest::OffscreenDevice m_gfx;
    fs::path m_dir;
};

// Every kind of file through the three ways the programs load a flat
// picture: every level (plain load), one level, and one level with a colour
// key (the colour of pixel (1, 1) of the opaque pictures). The odd sizes make
// every level's box filter meet an edge.
TEST_F(TextureFileTest, EveryLevelOfEveryKindOfPictureKeepsItsPixels) {
    struct Loader {
        const char* name;
        std::function<HRESULT(const char* path, IDirect3DTexture9** t)> load;
    };
    IDirect3DDevice9* device = m_gfx.m_pDevice;
    const Loader loaders[] = {
        {"every level",
         [device](const char* p, IDirect3DTexture9** t) { return D3DXCreateTextureFromFileA(device, p, t); }},
        {"one level",
         [device](const char* p, IDirect3DTexture9** t) {
             return D3DXCreateTextureFromFileExA(device, p, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                                 D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, t);
         }},
        {"one level, keyed",
         [device](const char* p, IDirect3DTexture9** t) {
             return D3DXCreateTextureFromFileExA(device, p, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                                 D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0xFF303A00u, nullptr,
                                                 nullptr, t);
         }},
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        uint64_t hash[3]; // per loader
    } pictures[] = {
        {"png rgba 37 x 21", Png(37, 21, 4),
         {0x689a54b7950df3caull, 0xa8469a9e540df703ull, 0xa8469a9e540df703ull}},
        {"png rgb 64 x 33", Png(64, 33, 3),
         {0xd368726880b20304ull, 0xd7f514ff53a6a872ull, 0x24f3d16891b3051dull}},
        {"png grey 19 x 40", Png(19, 40, 1),
         {0x98444e1105fa4dc8ull, 0xffa95fc8fc852bd8ull, 0xffa95fc8fc852bd8ull}},
        {"jpg 45 x 17", Jpg(45, 17),
         {0x0ab6077f120892eaull, 0xc95f1ce7118e252dull, 0xc95f1ce7118e252dull}},
        {"bmp 23 x 30", Bmp(23, 30),
         {0x130c3a79f7a61d39ull, 0xaeba78abd0405447ull, 0x7b571e343f9abcacull}},
        {"tga 31 x 9", Tga(31, 9),
         {0xdd4b1e544240e32dull, 0x23721dbeba9da0d9ull, 0x23721dbeba9da0d9ull}},
        {"dds argb 35 x 12", Dds(35, 12, D3DFMT_A8R8G8B8),
         {0xb0cf0e6fdae554ecull, 0x68b6cda7f9dc6720ull, 0x68b6cda7f9dc6720ull}},
        {"dds xrgb 16 x 16", Dds(16, 16, D3DFMT_X8R8G8B8),
         {0x2de3cabb8b785d28ull, 0x8457240569f0a0c3ull, 0x8e86c5e0e09da9b0ull}},
        {"dds l8 33 x 7", Dds(33, 7, D3DFMT_L8),
         {0x0bf85e4c807d78ecull, 0x5f347b4f90376818ull, 0x5f347b4f90376818ull}},
        // A PNM of more than 8 bits a sample gives its 8-bit twin's pixels,
        // so the twins' rows hold the same hashes.
        {"ppm 13 x 7", PictureFile("pattern.ppm"),
         {0x261a502c1ba5a228ull, 0x5a26c227def23d6bull, 0x323ca6b425174874ull}},
        {"ppm of 16 bits 13 x 7", PictureFile("pattern_16bit.ppm"),
         {0x261a502c1ba5a228ull, 0x5a26c227def23d6bull, 0x323ca6b425174874ull}},
        {"ppm of largest value 1023, 13 x 7", PictureFile("pattern_maxval_1023.ppm"),
         {0x261a502c1ba5a228ull, 0x5a26c227def23d6bull, 0x323ca6b425174874ull}},
        {"pgm 13 x 7", PictureFile("pattern.pgm"),
         {0xc6e2c677534d58c8ull, 0xa72f2a424d7c608bull, 0xa72f2a424d7c608bull}},
        {"pgm of 16 bits 13 x 7", PictureFile("pattern_16bit.pgm"),
         {0xc6e2c677534d58c8ull, 0xa72f2a424d7c608bull, 0xa72f2a424d7c608bull}},
    };
    for (const auto& p : pictures) {
        const std::string path = (m_dir / "picture").string();
        ASSERT_TRUE(WriteFile(path, p.bytes)) << p.name;
        for (size_t l = 0; l < 3; ++l) {
            SCOPED_TRACE(std::string(p.name) + ", " + loaders[l].name);
            IDirect3DTexture9* t = nullptr;
            ASSERT_EQ(loaders[l].load(path.c_str(), &t), D3D_OK);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(LevelsHash(t), p.hash[l]);
            t->Release();
        }
    }
}

// Cube and volume files: every face's and slice's level, in memory and in
// GL, holds the file's bytes for it.
TEST_F(TextureFileTest, CubeAndVolumeFilesKeepEveryFaceAndLevel) {
    const std::string path = (m_dir / "chain.dds").string();
    const std::vector<uint8_t> cubeFile = DdsChain(8, 8, 1, 3, true);
    ASSERT_TRUE(WriteFile(path, cubeFile));
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileA(m_gfx.m_pDevice, path.c_str(), &cube), D3D_OK)
        << D3DXGetLastImageError();
    ASSERT_EQ(cube->GetLevelCount(), 3u);
    size_t at = 128;
    glBindTexture(GL_TEXTURE_CUBE_MAP, Platform::TextureName(cube));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (UINT f = 0; f < 6; ++f)
        for (UINT l = 0; l < 3; ++l) {
            SCOPED_TRACE("face " + std::to_string(f) + ", level " + std::to_string(l));
            const UINT side = 8 >> l;
            const std::vector<uint8_t> want(cubeFile.begin() + long(at), cubeFile.begin() + long(at + side * side * 4));
            at += want.size();
            // GL first: unlocking a face's level sends it to GL again.
            std::vector<uint8_t> gl(want.size());
            glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, GLint(l), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                          gl.data());
            EXPECT_EQ(gl, want);
            D3DLOCKED_RECT r{};
            ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(f), l, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
            const auto* memory = static_cast<const uint8_t*>(r.pBits);
            EXPECT_EQ(std::vector<uint8_t>(memory, memory + want.size()), want);
            cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), l);
        }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    cube->Release();

    const std::vector<uint8_t> volumeFile = DdsChain(8, 4, 4, 3, false);
    ASSERT_TRUE(WriteFile(path, volumeFile));
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileA(m_gfx.m_pDevice, path.c_str(), &volume), D3D_OK)
        << D3DXGetLastImageError();
    ASSERT_EQ(volume->GetLevelCount(), 3u);
    at = 128;
    glBindTexture(GL_TEXTURE_3D, Platform::TextureName(volume));
    for (UINT l = 0; l < 3; ++l) {
        SCOPED_TRACE("level " + std::to_string(l));
        const size_t size = size_t(8 >> l) * (4 >> l) * (4 >> l) * 4;
        const std::vector<uint8_t> want(volumeFile.begin() + long(at), volumeFile.begin() + long(at + size));
        at += size;
        std::vector<uint8_t> gl(size);
        glGetTexImage(GL_TEXTURE_3D, GLint(l), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, gl.data());
        EXPECT_EQ(gl, want);
        D3DLOCKED_BOX b{};
        ASSERT_EQ(volume->LockBox(l, &b, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto* memory = static_cast<const uint8_t*>(b.pBits);
        EXPECT_EQ(std::vector<uint8_t>(memory, memory + size), want);
        volume->UnlockBox(l);
    }
    glBindTexture(GL_TEXTURE_3D, 0);
    volume->Release();
}

// Pictures of 4096 x 4096, the most a texture may have, in files of tens of
// kilobytes or a few hundred bytes: each loads with its 13 levels, every
// row of the repeated-row PNGs as the file's first row.
TEST_F(TextureFileTest, LargestPicturesInSmallFilesLoadWhole) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int channels; // of the PNG's rows; 0 for the JPEG, whose pixels are the decoder's
    } pictures[] = {
        {"png rgb", VornaTest::RepeatedRowPng(4096, 4096, false), 3},
        {"png rgba", VornaTest::RepeatedRowPng(4096, 4096, true), 4},
        {"jpeg headers without a scan", VornaTest::BareJpegHeaders(4096, 4096), 0},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        EXPECT_LT(p.bytes.size(), 100u * 1024u);
        const std::string path = (m_dir / "large").string();
        ASSERT_TRUE(WriteFile(path, p.bytes));
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileA(m_gfx.m_pDevice, path.c_str(), &t), D3D_OK) << D3DXGetLastImageError();
        ASSERT_EQ(t->GetLevelCount(), 13u);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(t->GetLevelDesc(12, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 1u);
        D3DLOCKED_RECT r{};
        ASSERT_EQ(t->LockRect(0, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
        ASSERT_EQ(r.Pitch, 4096 * 4);
        if (p.channels) {
            for (UINT y : {0u, 1u, 2047u, 4095u})
                for (UINT x : {0u, 1u, 255u, 1000u, 4095u}) {
                    uint32_t got;
                    std::memcpy(&got, static_cast<const uint8_t*>(r.pBits) + size_t(y) * r.Pitch + x * 4, 4);
                    const uint32_t alpha = p.channels == 4 ? uint8_t(255 - (x / 16) * 16) : 0xFFu;
                    const uint32_t want = alpha << 24 | uint32_t(uint8_t(x)) << 16 | uint32_t(uint8_t(x * 3)) << 8 |
                                          uint8_t(255 - x);
                    EXPECT_EQ(got, want) << "x " << x << ", y " << y;
                }
        }
        t->UnlockRect(0);
        t->Release();
    }
}

} // namespace
