// Makes the campaign's screen art:
//   UI/Fonts/main.xml, main_0.png, title.xml, title_0.png: bitmap fonts whose
//     chars list every code 0-255 in order (codes of code page 1251 without
//     a glyph as empty records), white glyphs whose alpha is the coverage on
//     a transparent page; each glyph's cell reaches the next pen position,
//     because the campaign's layout advances by offset plus width;
//   UI/Textures/*.png: dialog panel, button face, hint background, scroll
//     thumb, track and four arrows, list selection bar, state-bar fill, a
//     near-white mark that the screens tint (flags, hull-part lamps), and
//     the logo screen, the sea picture and the menu's and information
//     screen's pictures with their panels (as large as the demo's window), an opaque panel and a name-box frame for the save dialog,
//     the loading pictures of the demo campaign's two maps with each map's
//     orders written on them, and the small
//     sky picture and 64-pixel check picture the widget tests use;
//   Textures/Campaign/card_*.png: the unit cards the chart opens (a
//     profile of the unit with its name and figures).
// usage: generate_campaign_gui <programs folder> <font.ttf>
#include <ft2build.h>
#include FT_FREETYPE_H

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "data/generators/common/RgbaArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/CodePage.h"

namespace {

namespace fs = std::filesystem;
using VornaArt::CodePoint;
using VornaArt::Image;

struct Glyph {
    bool present = false;
    int x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0;
    std::vector<uint8_t> coverage;
    int bw = 0, bh = 0;
};

bool MakeFont(FT_Library lib, const char* ttf, int pixels, const fs::path& folder, const std::string& name) {
    FT_Face face = nullptr;
    if (FT_New_Face(lib, ttf, 0, &face) || FT_Set_Pixel_Sizes(face, 0, pixels)) {
        std::fprintf(stderr, "generate_campaign_gui: cannot open %s\n", ttf);
        return false;
    }
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    std::vector<Glyph> glyphs(256);
    for (int byte = 32; byte <= 255; ++byte) {
        const char32_t cp = CodePoint(static_cast<unsigned char>(byte));
        if (cp == 0 || cp == 0x7F) continue;
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot slot = face->glyph;
        Glyph& g = glyphs[static_cast<size_t>(byte)];
        g.present = true;
        g.bw = static_cast<int>(slot->bitmap.width);
        g.bh = static_cast<int>(slot->bitmap.rows);
        g.xoffset = slot->bitmap_left;
        g.yoffset = ascender - slot->bitmap_top;
        g.xadvance = static_cast<int>(slot->advance.x >> 6);
        g.width = std::max(g.bw, g.xadvance - g.xoffset);
        g.height = std::max(g.bh, 1);
        g.coverage.resize(static_cast<size_t>(g.bw) * g.bh);
        for (int row = 0; row < g.bh; ++row)
            for (int col = 0; col < g.bw; ++col)
                g.coverage[static_cast<size_t>(row) * g.bw + col] = slot->bitmap.buffer[row * slot->bitmap.pitch + col];
    }
    FT_Done_Face(face);
    const int pageW = 256;
    int x = 1, y = 1, shelf = 0;
    for (Glyph& g : glyphs) {
        if (!g.present) continue;
        if (x + g.width + 1 > pageW) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        g.x = x, g.y = y;
        x += g.width + 1;
        shelf = std::max(shelf, g.height);
    }
    int pageH = 64;
    while (pageH < y + shelf + 1) pageH *= 2;
    Image page(pageW, pageH);
    for (const Glyph& g : glyphs)
        for (int row = 0; row < g.bh; ++row)
            for (int col = 0; col < g.bw; ++col)
                page.Set(g.x + col, g.y + row, 255, 255, 255, g.coverage[static_cast<size_t>(row) * g.bw + col]);
    const std::string pageFile = name + "_0.png";
    if (!page.Save(folder / pageFile)) return false;
    std::ofstream xml(folder / (name + ".xml"), std::ios::binary);
    xml << "<?xml version=\"1.0\"?>\n<font>\n";
    xml << "  <info face=\"DejaVu Sans\" size=\"" << pixels << "\" bold=\"0\" italic=\"0\" charset=\"RUSSIAN\"/>\n";
    xml << "  <common lineHeight=\"" << lineHeight << "\" base=\"" << ascender << "\" scaleW=\"" << pageW
        << "\" scaleH=\"" << pageH << "\" pages=\"1\"/>\n";
    xml << "  <pages>\n    <page id=\"0\" file=\"" << pageFile << "\"/>\n  </pages>\n";
    xml << "  <chars count=\"256\">\n";
    for (int c = 0; c < 256; ++c) {
        const Glyph& g = glyphs[static_cast<size_t>(c)];
        xml << "    <char id=\"" << c << "\" x=\"" << g.x << "\" y=\"" << g.y << "\" width=\"" << g.width
            << "\" height=\"" << (g.present ? g.height : 0) << "\" xoffset=\"" << g.xoffset << "\" yoffset=\""
            << g.yoffset << "\" xadvance=\"" << g.xadvance << "\"/>\n";
    }
    xml << "  </chars>\n</font>\n";
    return static_cast<bool>(xml);
}

struct Rgb {
    uint8_t r, g, b;
};

// A framed panel: fill, a lighter top-left and darker bottom-right edge.
Image Panel(int w, int h, Rgb fill, int frame, uint8_t alpha = 255) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x < frame || y < frame || x >= w - frame || y >= h - frame;
            const bool light = edge && (x < frame || y < frame);
            const int d = edge ? (light ? 50 : -50) : 0;
            auto c = [d](uint8_t v) { return static_cast<uint8_t>(std::clamp(v + d, 0, 255)); };
            img.Set(x, y, c(fill.r), c(fill.g), c(fill.b), alpha);
        }
    return img;
}

// A square with a triangle pointing up, down, left or right.
Image Arrow(int size, int dir) {
    Image img = Panel(size, size, {70, 90, 120}, 1);
    const float c = (size - 1) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float along = 0, across = 0;
            switch (dir) {
            case 0: along = c - y, across = x - c; break;
            case 1: along = y - c, across = x - c; break;
            case 2: along = c - x, across = y - c; break;
            default: along = x - c, across = y - c; break;
            }
            // The tip at along = size / 4, the base at along = -size / 4.
            const float t = (size / 4.0f - along) / (size / 2.0f);
            if (t >= 0.0f && t <= 1.0f && std::fabs(across) <= t * size / 4.0f) img.Set(x, y, 235, 235, 200, 255);
        }
    return img;
}

Image Logo() {
    Image img(256, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            // Sky over waves, with a sun.
            const float wave = 80.0f + 6.0f * std::sin(x * 0.09f) + 3.0f * std::sin(x * 0.23f + 1.0f);
            Rgb c = y < wave ? Rgb{static_cast<uint8_t>(40 + y / 2), static_cast<uint8_t>(80 + y / 2), 170}
                             : Rgb{10, static_cast<uint8_t>(50 + (y - 80)), 110};
            const float dx = x - 190.0f, dy = y - 40.0f;
            if (dx * dx + dy * dy < 400.0f) c = {250, 220, 120};
            img.Set(x, y, c.r, c.g, c.b, 255);
        }
    return img;
}

// As large as the window, so that it pops up over the whole client area.
Image Picture() {
    Image img(1024, 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            const bool check = ((x / 64) + (y / 64)) % 2 == 0;
            img.Set(x, y, check ? 200 : 60, check ? 170 : 90, check ? 90 : 140, 255);
        }
    return img;
}

// A loading picture of a campaign map, as large as the demo's window:
// evening sky, a coast line and the sea, in the map's own colours (the map's
// orders are written on it once the text drawing below is at hand).
Image Loading(Rgb sky, Rgb land, Rgb sea, float coastPhase) {
    Image img(1024, 768);
    for (int py = 0; py < 768; ++py)
        for (int px = 0; px < 1024; ++px) {
            const float x = px * 0.5f;
            const int y = py / 2;
            const float horizon = 200.0f;
            const float coast = horizon - 30.0f - 25.0f * std::sin(x * 0.011f + coastPhase) -
                                10.0f * std::sin(x * 0.043f + 2.0f * coastPhase);
            const float t = y / horizon;
            Rgb c;
            if (y < coast && y < horizon) {
                c = {static_cast<uint8_t>(sky.r * (0.6f + 0.4f * t)), static_cast<uint8_t>(sky.g * (0.6f + 0.4f * t)),
                     static_cast<uint8_t>(sky.b * (0.7f + 0.3f * t))};
            } else if (y < horizon) {
                c = land;
            } else {
                const float d = (y - horizon) / (384.0f - horizon);
                const bool crest = y % 9 == 0 && std::sin(x * 0.06f + static_cast<float>(y / 9) * 2.3f) > 0.8f;
                c = crest ? Rgb{200, 210, 220}
                          : Rgb{static_cast<uint8_t>(sea.r * (1.0f - 0.4f * d)), static_cast<uint8_t>(sea.g * (1.0f - 0.4f * d)),
                                static_cast<uint8_t>(sea.b * (1.0f - 0.3f * d))};
            }
            img.Set(px, py, c.r, c.g, c.b, 255);
        }
    return img;
}

// Mixes a colour into a pixel with the given coverage (0..1); the pixel
// becomes opaque where it was.
void Blend(Image& img, int x, int y, Rgb c, float cover) {
    if (x < 0 || y < 0 || x >= img.w || y >= img.h || cover <= 0.0f) return;
    cover = std::min(cover, 1.0f);
    uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.w + x) * 4];
    auto mix = [cover](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (b - a) * cover + 0.5f); };
    p[0] = mix(p[0], c.r), p[1] = mix(p[1], c.g), p[2] = mix(p[2], c.b);
    p[3] = std::max(p[3], static_cast<uint8_t>(255 * cover + 0.5f));
}

// Coverage of a shape from its signed distance (negative inside).
float Cover(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

float BoxDistance(float x, float y, float l, float t, float r, float b) {
    const float dx = std::max(l - x, x - r), dy = std::max(t - y, y - b);
    return std::max(dx, dy);
}

// A steam warship seen from the side, dark against the sky: its hull from
// (x0, waterline) to (x0 + length, waterline), towers, two funnels with
// smoke, masts. `scale` is the hull's height in pixels.
void ShipProfile(Image& img, float x0, float waterline, float length, float scale, int towers, Rgb hull, Rgb smoke) {
    const float h = scale;
    for (int y = static_cast<int>(waterline - 5 * h); y <= static_cast<int>(waterline + 2); ++y)
        for (int x = static_cast<int>(x0 - 2); x <= static_cast<int>(x0 + length + 2); ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float u = (fx - x0) / length; // 0 stern, 1 bow
            // Hull: a straight sheer, a raked bow, a rounded stern.
            const float top = waterline - h, bowRake = x0 + length - (waterline - fy) * 0.6f;
            float d = std::max({top - fy, fy - waterline, x0 + h * 0.3f * (fy - top) / h - fx, fx - bowRake});
            // Superstructure amidships, towers fore and aft.
            d = std::min(d, BoxDistance(fx, fy, x0 + 0.38f * length, top - 0.8f * h, x0 + 0.62f * length, top));
            d = std::min(d, BoxDistance(fx, fy, x0 + 0.45f * length, top - 1.4f * h, x0 + 0.53f * length, top));
            if (towers > 0) d = std::min(d, BoxDistance(fx, fy, x0 + 0.72f * length, top - 0.7f * h, x0 + 0.82f * length, top));
            if (towers > 1) d = std::min(d, BoxDistance(fx, fy, x0 + 0.18f * length, top - 0.7f * h, x0 + 0.28f * length, top));
            // Guns of the towers.
            if (towers > 0) d = std::min(d, BoxDistance(fx, fy, x0 + 0.82f * length, top - 0.45f * h, x0 + 0.9f * length, top - 0.3f * h));
            if (towers > 1) d = std::min(d, BoxDistance(fx, fy, x0 + 0.1f * length, top - 0.45f * h, x0 + 0.18f * length, top - 0.3f * h));
            // Two funnels, raked, and two masts.
            for (float f : {0.40f, 0.58f}) {
                const float fxr = x0 + f * length + (top - fy) * 0.15f;
                d = std::min(d, BoxDistance(fx, fy, fxr - 0.35f * h, top - 2.3f * h, fxr + 0.35f * h, top - 0.7f * h));
            }
            for (float m : {0.3f, 0.68f}) {
                const float mx = x0 + m * length + (top - fy) * 0.08f;
                d = std::min(d, BoxDistance(fx, fy, mx - 0.8f, top - 4.0f * h, mx + 0.8f, top));
            }
            if (u > -0.1f) Blend(img, x, y, hull, Cover(d));
        }
    // Smoke drifting astern from the funnels' tops.
    for (float f : {0.40f, 0.58f}) {
        const float sx = x0 + f * length + 0.3f * h, sy = waterline - h - 2.3f * h;
        for (int k = 0; k < 40; ++k) {
            const float cx = sx - k * h * 0.35f, cy = sy - k * h * 0.06f - std::sin(k * 0.4f) * h * 0.1f;
            const float r = h * (0.35f + k * 0.03f);
            for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
                for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
                    const float dd = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - r;
                    Blend(img, x, y, smoke, Cover(dd) * 0.05f * (1.0f - k / 40.0f));
                }
        }
    }
}

// The evening sea under a warm sky with a column of warships: the menu's
// backdrop and the start picture. The top-left corner is a clear blue.
Image SeaScene(int w, int h) {
    Image img(w, h);
    const float horizon = h * 0.62f, sunX = w * 0.72f, sunY = horizon - h * 0.09f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb c;
            if (y < horizon) {
                const float t = y / horizon; // 0 top, 1 horizon
                c = {static_cast<uint8_t>(30 + 200 * t * t), static_cast<uint8_t>(60 + 110 * t * t),
                     static_cast<uint8_t>(150 - 40 * t)};
                const float sun = std::hypot(x - sunX, y - sunY);
                const float glow = std::exp(-sun / (h * 0.12f));
                c = {static_cast<uint8_t>(std::min(255.0f, c.r + 60 * glow)), static_cast<uint8_t>(std::min(255.0f, c.g + 50 * glow)),
                     static_cast<uint8_t>(std::min(255.0f, c.b + 10 * glow))};
                if (sun < h * 0.035f) c = {255, 226, 150};
            } else {
                const float d = (y - horizon) / (h - horizon);
                c = {static_cast<uint8_t>(25 + 20 * (1 - d)), static_cast<uint8_t>(45 + 30 * (1 - d)),
                     static_cast<uint8_t>(80 + 30 * (1 - d))};
                // The sun's path on the water and a few crests.
                const float path = std::fabs(x - sunX) / (w * 0.04f + d * w * 0.1f);
                const bool glint = std::sin(x * 0.21f + y * 1.7f) > 0.6f && std::sin(y * 0.9f) > 0.2f;
                if (path < 1.0f && glint) c = {240, 190, 120};
                else if (static_cast<int>(y) % 7 == 0 && std::sin(x * 0.05f + y) > 0.85f) c = {90, 110, 140};
            }
            img.Set(x, y, c.r, c.g, c.b, 255);
        }
    const Rgb hull{22, 24, 32}, smoke{60, 60, 70};
    // The column steams right of the menu's panel.
    ShipProfile(img, w * 0.36f, horizon + h * 0.06f, w * 0.24f, h * 0.017f, 2, hull, smoke);
    ShipProfile(img, w * 0.64f, horizon + h * 0.035f, w * 0.15f, h * 0.011f, 1, hull, smoke);
    ShipProfile(img, w * 0.84f, horizon + h * 0.02f, w * 0.1f, h * 0.008f, 1, hull, smoke);
    return img;
}

// The logo screen: a gold anchor in a ring on a deep blue field, the sea at
// its foot. The top-left corner is a clear blue.
Image LogoScreen(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float t = static_cast<float>(y) / h;
            Rgb c{static_cast<uint8_t>(20 + 10 * t), static_cast<uint8_t>(50 + 20 * t), static_cast<uint8_t>(140 - 60 * t)};
            const float wave = h * 0.86f + 6.0f * std::sin(x * 0.03f) + 3.0f * std::sin(x * 0.11f + 1.0f);
            if (y > wave) c = {10, static_cast<uint8_t>(40 + (y - wave) * 0.3f), 90};
            img.Set(x, y, c.r, c.g, c.b, 255);
        }
    const Rgb gold{235, 195, 90};
    const float cx = w * 0.5f, cy = h * 0.42f, R = h * 0.25f;
    for (int y = static_cast<int>(cy - R - 20); y <= static_cast<int>(cy + R + 20); ++y)
        for (int x = static_cast<int>(cx - R - 20); x <= static_cast<int>(cx + R + 20); ++x) {
            const float fx = x + 0.5f - cx, fy = y + 0.5f - cy;
            const float r = std::hypot(fx, fy);
            // The ring, a thin inner ring.
            float d = std::fabs(r - R) - R * 0.045f;
            d = std::min(d, std::fabs(r - R * 0.88f) - R * 0.012f);
            // The anchor: shank, stock, eye, arms and flukes.
            d = std::min(d, BoxDistance(fx, fy, -R * 0.05f, -R * 0.55f, R * 0.05f, R * 0.62f));
            d = std::min(d, BoxDistance(fx, fy, -R * 0.36f, -R * 0.42f, R * 0.36f, -R * 0.34f));
            d = std::min(d, std::fabs(std::hypot(fx, fy + R * 0.63f) - R * 0.1f) - R * 0.035f);
            const float arm = std::fabs(std::hypot(fx, fy - R * 0.05f) - R * 0.58f) - R * 0.045f;
            if (fy > R * 0.2f) d = std::min(d, arm);
            for (float side : {-1.0f, 1.0f}) {
                // A fluke: a short wedge at each arm's tip.
                const float tx = side * R * 0.5f, ty = R * 0.33f;
                const float fl = std::max(std::hypot(fx - tx, fy - ty) - R * 0.13f, -(fy - ty) * 1.0f - std::fabs(fx - tx) * 0.3f);
                d = std::min(d, fl);
            }
            Blend(img, x, y, gold, Cover(d));
        }
    return img;
}

// The demo's dialog panel laid into a picture at a window rectangle given in
// percents (as a screen file places a dialog): a full-screen dialog whose
// picture holds its panel can show buttons on it with nothing to raise over
// them.
Image WithPanel(Image img, float l, float t, float r, float b) {
    const int x0 = static_cast<int>(img.w * l / 100), y0 = static_cast<int>(img.h * t / 100);
    const int x1 = static_cast<int>(img.w * r / 100), y1 = static_cast<int>(img.h * b / 100);
    const int frame = 8;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const bool edge = x < x0 + frame || y < y0 + frame || x >= x1 - frame || y >= y1 - frame;
            const bool light = edge && (x < x0 + frame || y < y0 + frame);
            const int d = edge ? (light ? 50 : -50) : 0;
            auto c = [d](int v) { return static_cast<uint8_t>(std::clamp(v + d, 0, 255)); };
            Blend(img, x, y, {c(30), c(45), c(70)}, 1.0f);
        }
    return img;
}

// A frame with a clear middle, laid over an edit box so the box shows.
Image NameFrame() {
    Image img(64, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool edge = x < 2 || y < 2 || x >= 62 || y >= 14;
            if (edge) img.Set(x, y, 210, 220, 235, 255);
        }
    return img;
}

// Draws a line of text with the face at its current size; `y` is the
// baseline. Returns the pen position after the text.
int DrawText(Image& img, FT_Face face, int x, int y, const std::string& text, Rgb c) {
    for (const char ch : text) {
        if (FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col)
                Blend(img, x + g->bitmap_left + static_cast<int>(col), y - g->bitmap_top + static_cast<int>(row), c,
                      g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.0f);
        x += static_cast<int>(g->advance.x >> 6);
    }
    return x;
}

// The orders of one map, written on its loading picture: a dark band
// between the scenario's panel (top) and the start button (bottom) with
// the action's name and its lines.
bool LoadingWithOrders(FT_Library lib, const char* ttf, Image img, const std::string& title,
                       const std::vector<std::string>& lines, const fs::path& file) {
    FT_Face face = nullptr;
    if (FT_New_Face(lib, ttf, 0, &face)) return false;
    const int top = 250, bottom = top + 62 + 30 * static_cast<int>(lines.size());
    for (int y = top; y < bottom; ++y)
        for (int x = 160; x < 864; ++x) Blend(img, x, y, {15, 22, 36}, 0.78f);
    FT_Set_Pixel_Sizes(face, 0, 28);
    DrawText(img, face, 190, top + 40, title, {250, 220, 150});
    FT_Set_Pixel_Sizes(face, 0, 19);
    int y = top + 76;
    for (const std::string& line : lines) {
        DrawText(img, face, 190, y, line, {230, 235, 245});
        y += 30;
    }
    FT_Done_Face(face);
    return img.Save(file);
}

struct CardText {
    std::string file, title, kind;
    std::vector<std::string> lines;
    float length;
    int towers;
    bool fort;
};

// A unit card as large as the unit dialog (340 x 460): the name and kind,
// the unit's profile on the sea, its figures.
bool Card(FT_Library lib, const char* ttf, const CardText& card, const fs::path& file) {
    FT_Face face = nullptr;
    if (FT_New_Face(lib, ttf, 0, &face)) return false;
    Image img = Panel(340, 460, {30, 45, 70}, 3);
    // The picture: sky and sea, the unit on it.
    for (int y = 80; y < 250; ++y)
        for (int x = 20; x < 320; ++x) {
            const Rgb c = y < 200 ? Rgb{static_cast<uint8_t>(120 + (y - 80) / 2), static_cast<uint8_t>(150 + (y - 80) / 3), 205}
                                  : Rgb{30, 70, 110};
            img.Set(x, y, c.r, c.g, c.b, 255);
        }
    if (card.fort) {
        // A low fort on a rock, its guns over the wall.
        for (int y = 140; y < 205; ++y)
            for (int x = 40; x < 300; ++x) {
                const float rock = 205.0f - 30.0f * std::exp(-std::pow((x - 170.0f) / 90.0f, 2.0f));
                if (y > rock) Blend(img, x, y, {90, 80, 60}, 1.0f);
                else if (x > 110 && x < 230 && y > 150) Blend(img, x, y, {70, 70, 75}, 1.0f);
                else if (y > 145 && y < 150 && (x % 30) < 14 && x > 100 && x < 240) Blend(img, x, y, {40, 40, 45}, 1.0f);
            }
    } else {
        ShipProfile(img, 40.0f, 205.0f, 260.0f * card.length, 12.0f, card.towers, {25, 28, 36}, {70, 70, 80});
    }
    FT_Set_Pixel_Sizes(face, 0, 24);
    DrawText(img, face, 20, 40, card.title, {250, 220, 150});
    FT_Set_Pixel_Sizes(face, 0, 15);
    DrawText(img, face, 20, 66, card.kind, {200, 210, 225});
    int y = 280;
    for (const std::string& line : card.lines) {
        DrawText(img, face, 20, y, line, {230, 235, 245});
        y += 24;
    }
    FT_Done_Face(face);
    return img.Save(file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: generate_campaign_gui <programs folder> <font.ttf>\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path fonts = root / "UI" / "Fonts", textures = root / "UI" / "Textures";
    std::error_code ec;
    fs::create_directories(fonts, ec);
    fs::create_directories(textures, ec);
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib)) return 1;
    const bool fontsOk = MakeFont(lib, argv[2], 14, fonts, "main") && MakeFont(lib, argv[2], 22, fonts, "title");
    if (!fontsOk) {
        FT_Done_FreeType(lib);
        return 1;
    }
    const fs::path cards = root / "Textures" / "Campaign";
    fs::create_directories(cards, ec);
    const CardText unitCards[] = {
        {"card_ship_a.png", "Turret ship", "Heavy guns, slow, well armoured",
         {"Displacement 3400 t", "Two towers of turret guns", "Eight broadside guns", "Gunpowder 60"}, 0.9f, 2, false},
        {"card_ship_b.png", "Corvette", "Quick enough to ram, thin-skinned",
         {"Displacement 1800 t", "Two quick-firers", "Eight broadside guns", "Gunpowder 40"}, 0.75f, 1, false},
        {"card_fort.png", "Shore work", "It never moves",
         {"A fort fires three heavy guns", "at what comes in range;", "a signal station has no guns", "and cannot answer fire"}, 0.0f, 0, true},
    };
    bool cardsOk = true;
    for (const CardText& card : unitCards) cardsOk = Card(lib, argv[2], card, cards / card.file) && cardsOk;
    if (!cardsOk) {
        FT_Done_FreeType(lib);
        return 1;
    }
    const bool ok = Panel(64, 64, {30, 45, 70}, 3, 230).Save(textures / "panel.png") &&
                    Panel(64, 24, {60, 90, 140}, 2).Save(textures / "button.png") &&
                    Panel(64, 24, {250, 240, 190}, 1).Save(textures / "popup.png") &&
                    Panel(16, 32, {150, 160, 180}, 2).Save(textures / "thumb.png") &&
                    Panel(16, 64, {20, 25, 35}, 1).Save(textures / "track.png") &&
                    Arrow(16, 0).Save(textures / "arrow_up.png") && Arrow(16, 1).Save(textures / "arrow_down.png") &&
                    Arrow(16, 2).Save(textures / "arrow_left.png") && Arrow(16, 3).Save(textures / "arrow_right.png") &&
                    Panel(32, 8, {200, 140, 40}, 0, 200).Save(textures / "list_sel.png") &&
                    Panel(32, 8, {60, 190, 80}, 1).Save(textures / "state_bar.png") &&
                    Panel(32, 8, {240, 240, 240}, 1).Save(textures / "mark.png") &&
                    Panel(64, 64, {30, 45, 70}, 3).Save(textures / "panel_solid.png") &&
                    NameFrame().Save(textures / "name_frame.png") &&
                    LogoScreen(1024, 768).Save(textures / "logo_screen.png") &&
                    SeaScene(1024, 768).Save(textures / "sea.png") &&
                    // The panels where menu.xml and info.xml place them.
                    WithPanel(SeaScene(1024, 768), 6, 28, 32, 74).Save(textures / "menu_back.png") &&
                    WithPanel(SeaScene(1024, 768), 10, 16, 90, 94).Save(textures / "info_back.png") &&
                    Logo().Save(textures / "logo.png") && Picture().Save(textures / "picture.png") &&
                    LoadingWithOrders(lib, argv[2], Loading({230, 150, 90}, {60, 70, 50}, {20, 60, 100}, 0.0f),
                                      "First action: the Strait",
                                      {"Hold the strait for twelve turns. The Southern Fleet comes",
                                       "down it for Dauntless and for our Point Battery: cover them.",
                                       "These orders name nothing of theirs that must be sunk: the",
                                       "action is won when it ends, after the twelfth turn or sooner",
                                       "when one side can fight no more. The damage you do to its",
                                       "ships and its Cliff Battery is your score; what you take is",
                                       "theirs."},
                                      textures / "loading_strait.png") &&
                    LoadingWithOrders(lib, argv[2], Loading({150, 170, 220}, {90, 80, 60}, {30, 80, 90}, 2.0f),
                                      "Second action: the Cape",
                                      {"The strait is held: the first action is won. Now hold the",
                                       "cape for ten turns with the ships that came through. The",
                                       "Southern Fleet comes round it for our Harbour Battery: cover",
                                       "the battery. Again nothing of theirs must be sunk: the action",
                                       "is won when it ends. The damage you do to its ships and its",
                                       "Cape Battery is your score; what you take is theirs."},
                                      textures / "loading_cape.png");
    FT_Done_FreeType(lib);
    return ok ? 0 : 1;
}
