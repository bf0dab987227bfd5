/*
 * Parses an XML bitmap-font description into font metrics and a glyph table with one entry per
 * code, then loads the font's page texture. ReadDescription checks the info, common, pages and
 * chars elements in that order, and any failed check ends the load. It keeps only glyphs whose
 * values fall inside set limits. It then sorts the glyphs by id, drops repeated ids and fills gaps
 * between ids, so that GetGlyph can find a code by its position alone. LoadFontFromFile runs
 * ReadDescription before it fetches the texture named by the single page.
 */
#include "engine3/ui/sgui/CDX9KelSGUIBitmapFont.h"

#include <algorithm>
#include <tinyxml.h>

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/LocalizedText.h"
#include "engine3/core/XMLReaders.h"
#include "engine3/core/resources/CDX9KelGraphicsResManager.h"

namespace Vorna3D {

namespace {

// Reads an attribute from an element that may be null, so a missing parent element is treated like
// a missing attribute.
const char* Attribute(const TiXmlElement* e, const char* name) { return e ? e->Attribute(name) : nullptr; }

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

} // namespace

// On every failure this returns false with the glyph table empty. Fields set before the failing
// check, such as face or line height, keep their new values.
bool CDX9KelSGUIBitmapFont::ReadDescription(const TiXmlElement* pFont, const char* szSource) {
    m_vGlyphs.clear();
    if (!pFont) return false;
    // The fallback name only labels log messages.
    const char* source = szSource && *szSource ? szSource : "(font description)";

    const TiXmlElement* info = pFont->FirstChildElement("info");
    const char* face = Attribute(info, "face");
    if (!face) {
        g_Log.Write(LOG_ERROR, "CDX9KelSGUIBitmapFont::LoadFontFromFile : not found info face\n");
        return false;
    }
    m_strFace = LocalizeText(face);
    const char* charset = Attribute(info, "charset");
    if (!charset) {
        g_Log.Write(LOG_ERROR, "CDX9KelSGUIBitmapFont::LoadFontFromFile : not found info charset\n");
        return false;
    }
    m_strCharset = charset;
    m_iSize = ReadXMLAttributeInt(info, "size");
    m_bBold = ReadXMLAttributeInt(info, "bold") != 0;
    m_bItalic = ReadXMLAttributeInt(info, "italic") != 0;

    const TiXmlElement* common = pFont->FirstChildElement("common");
    if (!common) {
        g_Log.Write(LOG_ERROR, "CDX9KelSGUIBitmapFont::LoadFontFromFile : not found common\n");
        return false;
    }
    m_iLineHeight = ReadXMLAttributeInt(common, "lineHeight");
    m_iScaleW = ReadXMLAttributeInt(common, "scaleW");
    m_iScaleH = ReadXMLAttributeInt(common, "scaleH");
    // Texture coordinates are glyph pixels over these sizes.
    if (!InRange(m_iScaleW, 1, kMaxGlyphValue * 4) || !InRange(m_iScaleH, 1, kMaxGlyphValue * 4) ||
        !InRange(m_iLineHeight, 0, kMaxGlyphValue)) {
        g_Log.Write(LOG_ERROR, "CDX9KelSGUIBitmapFont::LoadFontFromFile : bad common sizes\n");
        return false;
    }

    const TiXmlElement* pages = pFont->FirstChildElement("pages");
    const TiXmlElement* page = pages ? pages->FirstChildElement("page") : nullptr;
    const char* file = Attribute(page, "file");
    if (!file || !*file) {
        g_Log.Write(LOG_ERROR, "CDX9KelSGUIBitmapFont::LoadFontFromFile : not found page file\n");
        return false;
    }
    m_strPageFile = file;
    // One page texture is drawn from; a font spread over more pages would
    // show its later glyphs cut from the first page.
    int pageCount = 0;
    for (const TiXmlElement* p = page; p; p = p->NextSiblingElement("page")) ++pageCount;
    // A missing pages attribute counts as one page. Both the declared page count and the number of
    // page elements must stay at one or less.
    const int declaredPages = common->Attribute("pages") ? ReadXMLAttributeInt(common, "pages") : 1;
    if (pageCount > 1 || declaredPages > 1) {
        g_Log.Write(LOG_ERROR,
                    "CDX9KelSGUIBitmapFont::LoadFontFromFile : %s has %i pages, only fonts on one page are read\n",
                    CDX9KelUtils::CutPath(source).c_str(), std::max(pageCount, declaredPages));
        return false;
    }

    const TiXmlElement* chars = pFont->FirstChildElement("chars");
    const int count = chars ? ReadXMLAttributeInt(chars, "count") : 0;
    const TiXmlElement* child = chars ? chars->FirstChildElement() : nullptr;
    if (count <= 0 || !child) {
        g_Log.Write(LOG_ERROR, "CDX9KelSGUIBitmapFont::LoadFontFromFile : not found chars\n");
        return false;
    }
    // Holds the last glyph accepted in file order, not the one with the highest id; gap fillers
    // copy its offsets and advance.
    SGUIGlyph last;
    bool skipped = false;
    // Reads at most count children, and fewer if the siblings run out. A negative id is skipped
    // without a warning, while out-of-range values set the warning flag.
    for (int i = 0; i < count && child; ++i, child = child->NextSiblingElement()) {
        SGUIGlyph g;
        g.id = ReadXMLAttributeInt(child, "id");
        if (g.id < 0) continue;
        const int onPage = ReadXMLAttributeInt(child, "page");
        if (onPage != 0) {
            g_Log.Write(LOG_ERROR,
                        "CDX9KelSGUIBitmapFont::LoadFontFromFile : %s: char %i is on page %i, only page 0 is read\n",
                        CDX9KelUtils::CutPath(source).c_str(), g.id, onPage);
            // Drops the glyphs already read from earlier children, so this failure also leaves an
            // empty table.
            m_vGlyphs.clear();
            return false;
        }
        g.x = ReadXMLAttributeInt(child, "x");
        g.y = ReadXMLAttributeInt(child, "y");
        g.width = ReadXMLAttributeInt(child, "width");
        g.height = ReadXMLAttributeInt(child, "height");
        g.xoffset = ReadXMLAttributeInt(child, "xoffset");
        g.yoffset = ReadXMLAttributeInt(child, "yoffset");
        g.xadvance = ReadXMLAttributeInt(child, "xadvance");
        // Only bytes are ever looked up; sizes and offsets must be plausible.
        if (g.id > kMaxCode || !InRange(g.x, 0, kMaxGlyphValue * 4) || !InRange(g.y, 0, kMaxGlyphValue * 4) ||
            !InRange(g.width, 0, kMaxGlyphValue) || !InRange(g.height, 0, kMaxGlyphValue) ||
            !InRange(g.xoffset, -kMaxGlyphValue, kMaxGlyphValue) ||
            !InRange(g.yoffset, -kMaxGlyphValue, kMaxGlyphValue) ||
            !InRange(g.xadvance, -kMaxGlyphValue, kMaxGlyphValue)) {
            skipped = true;
            continue;
        }
        m_vGlyphs.push_back(g);
        last = g;
    }
    if (skipped) g_Log.Write(LOG_WARNING, "CDX9KelSGUIBitmapFont::LoadFontFromFile : glyphs out of range skipped\n");
    if (m_vGlyphs.empty()) {
        g_Log.Write(LOG_ERROR, "CDX9KelSGUIBitmapFont::LoadFontFromFile : no glyphs\n");
        return false;
    }

    // A table in code order without repeats, so that position = code - first id.
    std::stable_sort(m_vGlyphs.begin(), m_vGlyphs.end(),
                     [](const SGUIGlyph& a, const SGUIGlyph& b) { return a.id < b.id; });
    // The stable sort keeps file order among equal ids, so unique keeps the first entry read: with
    // two id 65 entries, the earlier one wins.
    m_vGlyphs.erase(std::unique(m_vGlyphs.begin(), m_vGlyphs.end(),
                                [](const SGUIGlyph& a, const SGUIGlyph& b) { return a.id == b.id; }),
                    m_vGlyphs.end());

    // Codes missing between two glyphs get a 1x1 filler that advances like
    // the last glyph read.
    std::vector<SGUIGlyph> dense;
    // Sorted ids 32, 33, 36 reserve 36 - 32 + 1 = 5 slots and get fillers for 34 and 35. Each id
    // from the first to the last then appears exactly once.
    dense.reserve(static_cast<size_t>(m_vGlyphs.back().id - m_vGlyphs.front().id + 1));
    for (size_t i = 0; i < m_vGlyphs.size(); ++i) {
        dense.push_back(m_vGlyphs[i]);
        // The final glyph has no following gap to fill.
        if (i + 1 == m_vGlyphs.size()) break;
        for (int id = m_vGlyphs[i].id + 1; id < m_vGlyphs[i + 1].id; ++id) {
            SGUIGlyph filler;
            filler.id = id;
            filler.width = 1;
            filler.height = 1;
            filler.xoffset = last.xoffset;
            filler.yoffset = last.yoffset;
            filler.xadvance = last.xadvance;
            dense.push_back(filler);
        }
    }
    m_vGlyphs.swap(dense);
    return true;
}

// The description is read before the arguments are checked. If the texture cannot be created, the
// glyph table is cleared, so GetGlyph returns only empty glyphs for this font.
bool CDX9KelSGUIBitmapFont::LoadFontFromFile(const TiXmlElement* pFont, const char* szFontFolder,
                                             CDX9KelGraphicsResManager* pResManager, const char* szSource) {
    if (!ReadDescription(pFont, szSource)) return false;
    if (!pResManager || !szFontFolder) return false;
    m_pTexture = pResManager->CreateTextureFromFile(szFontFolder, m_strPageFile.c_str(), false, kColorKey);
    if (!m_pTexture) {
        m_vGlyphs.clear();
        return false;
    }
    return true;
}

// With ids 32 to 126 there are 95 entries. For code 65, slot 65 holds id 97, so the direct try
// fails, and 65 - 32 = 33 finds it. A table that starts at id 0 hits on the direct try.
SGUIGlyph CDX9KelSGUIBitmapFont::GetGlyph(int code) const {
    // An empty table, a negative code or a code above kMaxCode yields a default-constructed glyph.
    if (m_vGlyphs.empty() || code < 0 || code > kMaxCode) return {};
    const size_t direct = static_cast<size_t>(code);
    if (direct < m_vGlyphs.size() && m_vGlyphs[direct].id == code) return m_vGlyphs[direct];
    const long long pos = static_cast<long long>(code) - m_vGlyphs.front().id;
    if (pos >= 0 && pos < static_cast<long long>(m_vGlyphs.size()) && m_vGlyphs[pos].id == code) return m_vGlyphs[pos];
    return {};
}

} // namespace Vorna3D
