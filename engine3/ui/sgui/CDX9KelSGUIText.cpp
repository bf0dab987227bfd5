/*
 * Builds the textured quads that draw a text control with a bitmap font. SetText counts the
 * non-blank bytes and sizes the buffers at four vertices and six indices for each. FormatText
 * finds the font through the manager, splits m_iFormat into vertical and horizontal parts and
 * fills the vertex buffer, either on one line (LayoutNo) or wrapped to the rectangle's width
 * (LayoutWrapped), then shifts it vertically. A glyph's quad sits at its byte position minus the
 * bytes skipped before it, and slots no glyph fills stay zeroed. SetColor and MoveTo edit the
 * vertices in place; SetRect and Resize lay the text out again.
 */
#include "engine3/ui/sgui/CDX9KelSGUIText.h"

#include <cstring>
#include <vector>

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/resources/CDX9KelGraphicResources.h"
#include "engine3/ui/sgui/CDX9KelSGUIManager.h"

namespace Vorna3D {

namespace {

// Wrap: the walk moved a word to a new line. Break: the text held a line break. End: the text ran
// out.
enum class LineEnd { Wrap, Break, End };

// How a line of a wrapped layout was closed, and where its pen stood then.
struct LineInfo {
    LineEnd end = LineEnd::End;
    long pen = 0;       // at a wrap: after the line's last word and its blank
    long lastWord = 0;  // at a break or the end: the width of the word after pen
    int words = 0;
};

// The width a glyph adds, matching how PlaceGlyph advances the pen: offset plus width, so xoffset
// 1 and width 6 give 7. A glyph the font lacks (id below 0) adds nothing.
long GlyphSpan(const SGUIGlyph& g) { return g.id < 0 ? 0 : static_cast<long>(g.xoffset) + g.width; }

// Writes the quad of glyph g at the pen (which it advances) on the line whose
// top is lineTop.
void PlaceGlyph(const CDX9KelSGUIBitmapFont& font, const SGUIGlyph& g, long& pen, long lineTop, D3DCOLOR color,
                SGUIVertex* quad) {
    // The quad starts xoffset past the pen. Its texture coordinates are the glyph's pixel
    // rectangle divided by the texture scale, so x 64 and width 8 on a 256-wide scale give u from
    // 0.25 to 0.28125.
    pen += g.xoffset;
    const float sw = static_cast<float>(font.m_iScaleW), sh = static_cast<float>(font.m_iScaleH);
    const float top = static_cast<float>(lineTop + g.yoffset);
    CDX9KelSGUIBaseControl::WriteQuad(quad, static_cast<float>(pen), top, static_cast<float>(pen + g.width),
                                      top + static_cast<float>(g.height), color, g.x / sw, g.y / sh,
                                      (g.x + g.width) / sw, (g.y + g.height) / sh);
    pen += g.width;
}

} // namespace

bool CDX9KelSGUIText::Init(IDirect3DDevice9* pDevice, CDX9KelSGUIDialog* pDialog, int iFont, int iFormat,
                           CDX9KelGraphicResourceEffect* pEffect, const char* szText, LONG left, LONG top,
                           LONG right, LONG bottom, float r, float g, float b, float a) {
    // The rectangle needs at least one pixel each way. The clip rectangle starts equal to it, and
    // a null effect keeps whatever m_pEffect held.
    if (!pDevice || !pDialog || right - left < 1 || bottom - top < 1) return false;
    m_Rect = m_ClipRect = {left, top, right, bottom};
    m_iFont = iFont;
    m_iFormat = iFormat;
    m_Color[0] = r, m_Color[1] = g, m_Color[2] = b, m_Color[3] = a;
    m_pDevice = pDevice;
    m_pDialog = pDialog;
    m_iType = SGUI_CONTROL_TEXT;
    if (pEffect) m_pEffect = pEffect;
    return SetText(szText);
}

bool CDX9KelSGUIText::SetText(const char* szText) {
    if (!m_pDialog || !m_pDevice || !szText) return false;
    // An empty string returns true and leaves the current text and buffers as they were.
    if (!*szText) return true;
    ReleaseBuffers();
    m_strText = szText;
    DWORD blanks = 0;
    for (char c : m_strText)
        if (c == ' ') ++blanks;
    // Every non-blank byte, a line break included, gets a quad slot. Example: "ab c" has 4 bytes
    // and 1 blank, so it gets 3 quads, 12 vertices and 18 indices.
    const DWORD glyphs = static_cast<DWORD>(m_strText.size()) - blanks;
    m_dwVertexCount = 4 * glyphs;
    m_dwIndexCount = 6 * glyphs;
    // A text of blanks alone is a text all the same (a save named with
    // spaces is a line of a list): it has no quad to make and draws nothing.
    if (glyphs != 0 && (!CreateVertexBuffer(m_pDevice) || !CreateIndexBuffer(m_pDevice, true))) {
        ReleaseBuffers();
        return false;
    }
    if (!FormatText()) {
        ReleaseBuffers();
        return false;
    }
    GetScreenTranslation(&m_mWorld);
    return true;
}

bool CDX9KelSGUIText::SetColor(float r, float g, float b, float a) {
    // An unchanged color does nothing. Without a vertex buffer the color is only stored for the
    // next layout; otherwise every vertex, unused slots included, gets the packed color.
    if (m_Color[0] == r && m_Color[1] == g && m_Color[2] == b && m_Color[3] == a) return true;
    m_Color[0] = r, m_Color[1] = g, m_Color[2] = b, m_Color[3] = a;
    if (!m_pVB) return true;
    void* data = nullptr;
    if (FAILED(m_pVB->Lock(0, 0, &data, 0)) || !data) return false;
    SGUIVertex* v = static_cast<SGUIVertex*>(data);
    const D3DCOLOR c = PackColor(r, g, b, a);
    for (DWORD i = 0; i < m_dwVertexCount; ++i) v[i].color = c;
    m_pVB->Unlock();
    return true;
}

bool CDX9KelSGUIText::SetRect(LONG left, LONG top, LONG right, LONG bottom) {
    // A new rectangle also resets the clip rectangle and lays the text out again. The world matrix
    // is refreshed even when the layout fails, and the layout's result is returned.
    if (m_Rect.left == left && m_Rect.top == top && m_Rect.right == right && m_Rect.bottom == bottom) return true;
    m_Rect = m_ClipRect = {left, top, right, bottom};
    const bool ok = FormatText();
    GetScreenTranslation(&m_mWorld);
    return ok;
}

bool CDX9KelSGUIText::ShiftVertices(LONG dx, LONG dy) {
    // Without a vertex buffer (blanks alone, or no text yet) there is nothing to move, and the
    // shift succeeds.
    if (!m_pVB) return true;
    void* data = nullptr;
    if (FAILED(m_pVB->Lock(0, 0, &data, 0)) || !data) return false;
    SGUIVertex* v = static_cast<SGUIVertex*>(data);
    for (DWORD i = 0; i < m_dwVertexCount; ++i) {
        v[i].x += static_cast<float>(dx);
        v[i].y += static_cast<float>(dy);
    }
    m_pVB->Unlock();
    return true;
}

bool CDX9KelSGUIText::MoveTo(LONG x, LONG y) {
    // Both rectangles move by the same delta and the vertices are shifted rather than laid out
    // again, since the width, and so the wrapping, stays the same. Example: a rectangle at 10, 20
    // moved to 15, 20 adds 5 to every vertex x.
    const LONG dx = x - m_Rect.left, dy = y - m_Rect.top;
    if (dx == 0 && dy == 0) return true;
    m_Rect.left += dx, m_Rect.right += dx, m_Rect.top += dy, m_Rect.bottom += dy;
    m_ClipRect.left += dx, m_ClipRect.right += dx, m_ClipRect.top += dy, m_ClipRect.bottom += dy;
    return ShiftVertices(dx, dy);
}

bool CDX9KelSGUIText::Resize(LONG width, LONG height) {
    // Zero width or height is refused. The clip rectangle follows only when m_bPart is clear, and
    // the new width means a new layout.
    if (width == 0 || height == 0 || !m_pDialog) return false;
    m_Rect.right = m_Rect.left + width;
    m_Rect.bottom = m_Rect.top + height;
    if (!m_bPart) m_ClipRect = m_Rect;
    const bool ok = FormatText();
    GetScreenTranslation(&m_mWorld);
    return ok;
}

bool CDX9KelSGUIText::MoveBy(LONG dx, LONG dy) {
    if (!CDX9KelSGUIBaseControl::MoveBy(dx, dy)) return false;
    // The base class moves the control; the clip rectangle follows it only when m_bPart is clear.
    if (!m_bPart) m_ClipRect = m_Rect;
    return true;
}

// Lays out one line from the rectangle's left and top, with no clipping at its right edge. A blank
// advances the pen by the width of the font's 'a' glyph, or by 0 when the font lacks it. A line
// break keeps its quad slot but draws nothing, and a byte the font lacks leaves its slot zeroed.
bool CDX9KelSGUIText::LayoutNo(const CDX9KelSGUIBitmapFont& font, SGUIVertex* v) {
    const SGUIGlyph a = font.GetGlyph('a');
    const long blank = a.id < 0 ? 0 : a.width;
    const D3DCOLOR color = PackColor(m_Color[0], m_Color[1], m_Color[2], m_Color[3]);
    const DWORD quads = m_dwVertexCount / 4;
    long pen = m_Rect.left;
    DWORD blanks = 0;
    for (size_t i = 0; i < m_strText.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(m_strText[i]);
        if (c == ' ') {
            pen += blank;
            ++blanks;
            continue;
        }
        const DWORD q = static_cast<DWORD>(i) - blanks;
        // The slot guard keeps writes inside the buffer that SetText sized.
        if (c == '\n' || q >= quads) continue;
        const SGUIGlyph g = font.GetGlyph(c);
        if (g.id < 0) continue;
        PlaceGlyph(font, g, pen, m_Rect.top, color, v + 4 * q);
    }
    m_dwLineCount = 1;
    return true;
}

// Works in two passes over a copy of the text. The first walks it to decide line ends: it turns
// the blank before any word that would pass the right edge into a line break and records each
// line's LineInfo. The second places the glyphs line by line, starting each line where the
// alignment puts it. A rectangle narrower than kMinWrapWidth fails.
bool CDX9KelSGUIText::LayoutWrapped(const CDX9KelSGUIBitmapFont& font, int horizontal, SGUIVertex* v) {
    const long left = m_Rect.left, right = m_Rect.right;
    if (right - left < kMinWrapWidth) return false;
    const SGUIGlyph a = font.GetGlyph('a');
    const long blank = a.id < 0 ? 0 : a.width;

    // The walk: decides where lines break, turning the blank before a word
    // that does not fit into a line break of the copy.
    std::string copy = m_strText + ' ';
    const size_t n = copy.size();
    std::vector<LineInfo> lines;
    LineInfo line;
    long pen = left, word = 0;
    bool inWord = false;
    size_t wordStart = 0;
    // Moves the pending word to a new line when it does not fit and a blank
    // separates it from the previous word.
    auto wrapWord = [&]() {
        // A word is moved only when a blank precedes it, so a word at the start of the text or
        // after a line break stays put and runs past the right edge however wide it is. The moved
        // word leaves the old line's count and starts the new one. Example: left 0, right 100, pen
        // 80 and a word 30 wide give 110, so line.pen 80 is kept and the pen returns to 0.
        if (pen + word > right && wordStart > 0 && copy[wordStart - 1] == ' ') {
            copy[wordStart - 1] = '\n';
            line.end = LineEnd::Wrap;
            line.pen = pen;
            --line.words;
            lines.push_back(line);
            line = LineInfo();
            line.words = 1;
            pen = left;
        }
    };
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(copy[i]);
        // The appended blank closes the last line, so lines always holds at least one entry and
        // lines[0] below exists.
        if (i + 1 == n) {  // the appended blank: the end of the text
            if (inWord) wrapWord();
            line.end = LineEnd::End;
            line.pen = pen;
            line.lastWord = inWord ? word : 0;
            lines.push_back(line);
        } else if (c == ' ') {
            if (inWord) {
                wrapWord();
                // pen marks where the current word starts, so it moves past a word only once that
                // word is finished and placed on its line.
                pen += word;
                word = 0;
                inWord = false;
            }
            pen += blank;
        } else if (c == '\n') {
            if (inWord) wrapWord();
            // A break in the text closes the line as the end does, keeping the width of its last
            // word for centering.
            line.end = LineEnd::Break;
            line.pen = pen;
            line.lastWord = inWord ? word : 0;
            lines.push_back(line);
            line = LineInfo();
            pen = left;
            word = 0;
            inWord = false;
        } else {
            if (!inWord) {
                inWord = true;
                wordStart = i;
                word = 0;
                ++line.words;
            }
            word += GlyphSpan(font.GetGlyph(c));
        }
    }

    // The placement, line by line.
    auto lineStart = [&](const LineInfo& l) -> long {
        if (horizontal != SGUI_TEXT_FORMAT_W_CENTER) return left;
        // Centering uses the space left after the line's last glyph. For a wrapped line that is
        // right minus pen, since its pen already passed its last word and blank; otherwise it is
        // right minus pen minus the last word. Example: left 0, right 100, pen 40 and a last word
        // of 20 leave 40 free, so the line starts at 20. A negative value starts at left.
        const long free = l.end == LineEnd::Wrap ? right - l.pen : right - l.pen - l.lastWord;
        const long offset = free / 2;
        return left + (offset > 0 ? offset : 0);
    };
    auto blankExtra = [&](const LineInfo& l) -> long {
        // Justifying stretches only wrapped lines of two or more words, spreading the free space
        // over the gaps. Example: right 100, pen 88 and 4 words give 4 extra pixels per blank.
        if (horizontal != SGUI_TEXT_FORMAT_W_WIDTH || l.end != LineEnd::Wrap || l.words < 2) return 0;
        const long extra = (right - l.pen) / (l.words - 1);
        return extra > 0 ? extra : 0;
    };
    const D3DCOLOR color = PackColor(m_Color[0], m_Color[1], m_Color[2], m_Color[3]);
    const DWORD quads = m_dwVertexCount / 4;
    size_t lineIndex = 0;
    long lineTop = m_Rect.top;
    pen = lineStart(lines[0]);
    long extra = blankExtra(lines[0]);
    DWORD skipped = 0;
    // The appended blank is left out. Blanks and line breaks both count as skipped here, so,
    // unlike in LayoutNo, a line break takes no slot. Example: a, a line break, then b gets 3
    // slots from SetText; a fills slot 0, b fills slot 1 and slot 2 stays zeroed.
    for (size_t i = 0; i + 1 < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(copy[i]);
        if (c == '\n') {
            ++skipped;
            if (lineIndex + 1 < lines.size()) ++lineIndex;
            // Each line starts one font line height lower than the one before.
            lineTop += font.m_iLineHeight;
            pen = lineStart(lines[lineIndex]);
            extra = blankExtra(lines[lineIndex]);
            continue;
        }
        if (c == ' ') {
            ++skipped;
            pen += blank + extra;
            continue;
        }
        const DWORD q = static_cast<DWORD>(i) - skipped;
        const SGUIGlyph g = font.GetGlyph(c);
        if (g.id < 0 || q >= quads) continue;
        PlaceGlyph(font, g, pen, lineTop, color, v + 4 * q);
    }
    m_dwLineCount = static_cast<DWORD>(lines.size());
    return true;
}

bool CDX9KelSGUIText::FormatText() {
    // Without quads (blanks alone) there is nothing to lay out, but the font
    // and the format must still be good ones.
    const bool quads = m_dwVertexCount != 0;
    // Text with quads needs both buffers; blanks alone go on without them.
    if (quads && (!m_pVB || !m_pIB)) return false;
    CDX9KelSGUIManager* manager = GetManager();
    CDX9KelSGUIBitmapFont* font = manager ? manager->GetFont(m_iFont) : nullptr;
    if (!font) {
        g_Log.Write(LOG_ERROR, "CDX9KelSGUIText::FormatText: manager not found bitmap font : %i\n", m_iFont);
        return false;
    }
    if (!font->m_pTexture) {
        g_Log.Write(LOG_ERROR, "CDX9KelSGUIText::FormatText: font not have texture\n");
        return false;
    }
    // The control draws with the font's texture, which the manager's Render compares between
    // neighbours to skip rebinding.
    m_pTexture = font->m_pTexture;

    int vertical = 0, horizontal = m_iFormat;
    // m_iFormat carries a vertical part added to a horizontal one. At or above
    // SGUI_TEXT_FORMAT_H_BOTTOM_ADD it is aligned to the bottom; otherwise at or above
    // SGUI_TEXT_FORMAT_H_CENTER_ADD it is centered; otherwise it is aligned to the top. The rest
    // is the horizontal mode, which must lie between SGUI_TEXT_FORMAT_NO and
    // SGUI_TEXT_FORMAT_W_WIDTH.
    if (m_iFormat >= SGUI_TEXT_FORMAT_H_BOTTOM_ADD) {
        vertical = SGUI_TEXT_FORMAT_H_BOTTOM_ADD;
        horizontal = m_iFormat - SGUI_TEXT_FORMAT_H_BOTTOM_ADD;
    } else if (m_iFormat >= SGUI_TEXT_FORMAT_H_CENTER_ADD) {
        vertical = SGUI_TEXT_FORMAT_H_CENTER_ADD;
        horizontal = m_iFormat - SGUI_TEXT_FORMAT_H_CENTER_ADD;
    }
    if (horizontal < SGUI_TEXT_FORMAT_NO || horizontal > SGUI_TEXT_FORMAT_W_WIDTH) {
        g_Log.Write(LOG_ERROR, "CDX9KelSGUIText::FormatText: Not found text align type : %i\n", m_iFormat);
        return false;
    }

    static const char* const kFailed[] = {"SGUI_TEXT_FORMAT_NO failed\n", "SGUI_TEXT_FORMAT_W_LEFT failed\n",
                                          "SGUI_TEXT_FORMAT_W_CENTER failed\n", "SGUI_TEXT_FORMAT_W_WIDTH failed\n"};
    // Blanks alone count as one line and stop here, after the font and the format were checked.
    if (!quads) {
        m_dwLineCount = 1;
        return true;
    }
    void* data = nullptr;
    if (FAILED(m_pVB->Lock(0, 0, &data, 0)) || !data) {
        g_Log.Write(LOG_ERROR, "CDX9KelSGUIText::FormatText: %s", kFailed[horizontal]);
        return false;
    }
    SGUIVertex* v = static_cast<SGUIVertex*>(data);
    // Zeroing first leaves every slot that no glyph fills as a quad of zero area, which draws
    // nothing.
    std::memset(v, 0, m_dwVertexCount * sizeof(SGUIVertex));
    const bool laid = horizontal == SGUI_TEXT_FORMAT_NO ? LayoutNo(*font, v) : LayoutWrapped(*font, horizontal, v);
    if (!laid) {
        m_pVB->Unlock();
        g_Log.Write(LOG_ERROR, "CDX9KelSGUIText::FormatText: %s", kFailed[horizontal]);
        return false;
    }
    // The vertical shift uses the line count the layout set. Example: a box 40 high with one line
    // of 16 is shifted 20 minus 8, so 12, when centered and 24 at the bottom. A text taller than
    // the box gets a negative shift and starts above the box's top.
    const long textHeight = static_cast<long>(m_dwLineCount) * font->m_iLineHeight;
    const long boxHeight = m_Rect.bottom - m_Rect.top;
    long dy = 0;
    if (vertical == SGUI_TEXT_FORMAT_H_CENTER_ADD && textHeight != boxHeight)
        dy = boxHeight / 2 - textHeight / 2;
    else if (vertical == SGUI_TEXT_FORMAT_H_BOTTOM_ADD)
        dy = boxHeight - textHeight;
    if (dy != 0)
        for (DWORD i = 0; i < m_dwVertexCount; ++i) v[i].y += static_cast<float>(dy);
    m_pVB->Unlock();
    return true;
}

} // namespace Vorna3D
