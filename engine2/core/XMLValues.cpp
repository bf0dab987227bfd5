/*
 * Reads typed values out of TinyXML nodes for the data files. ParseXmlFileText checks and parses a
 * file's text into a document, and the readers then work on that tree. Each reader looks up a
 * named child element through Child, takes the node's value text through GetXMLValueText and
 * converts it with the Platform number routines. A missing node or child produces the reader's
 * fixed fallback instead of failing, so a caller can pass a missing parent straight through.
 */
#include "engine2/core/XMLValues.h"

#include "platform/os/Numbers.h"
#include "platform/os/XmlParse.h"

namespace Vorna2 {

bool ParseXmlFileText(const std::string& text, TiXmlDocument& doc) {
    return Platform::ParseCheckedXml(text, doc, kMaxXmlDepth);
}

namespace {

// A null parent yields null, and each caller treats that the same as an absent child.
const TiXmlNode* Child(const TiXmlNode* node, const char* name) {
    return node ? node->FirstChildElement(name) : nullptr;
}

} // namespace

const char* GetXMLValueText(const TiXmlNode* node) {
    if (!node) return nullptr;
    const TiXmlNode* first = node->FirstChild();
    return first ? first->Value() : nullptr;
}

int ReadXMLInt(const TiXmlNode* node) {
    const char* text = GetXMLValueText(node);
    return text ? Platform::AtoiC(text) : -1;
}

float ReadXMLFloat(const TiXmlNode* node) {
    const char* text = GetXMLValueText(node);
    return text ? Platform::ToFloat(Platform::AtofC(text)) : -1.0f;
}

D3DCOLOR ReadXMLColor(const TiXmlNode* node) {
    static const char* const kNames[] = {"a", "r", "g", "b"};
    DWORD color = 0;
    for (const char* name : kNames) {
        const TiXmlNode* child = Child(node, name);
        if (!child) return 0;
        // Each component shifts the earlier ones up a byte: a=255, r=16, g=32, b=64 gives
        // 0xFF102040. A child that exists but has no text reads as -1, which masks to 0xFF.
        color = (color << 8) | (static_cast<DWORD>(ReadXMLInt(child)) & 0xFFu);
    }
    return color;
}

FRECT ReadXMLRect(const TiXmlNode* node) {
    const TiXmlNode* t = Child(node, "t");
    const TiXmlNode* l = Child(node, "l");
    const TiXmlNode* b = Child(node, "b");
    const TiXmlNode* r = Child(node, "r");
    FRECT rect;
    // If any of the four edges is missing, the default-constructed rectangle comes back untouched,
    // so read and default edges are never mixed.
    if (!t || !l || !b || !r) return rect;
    rect.top = ReadXMLFloat(t);
    rect.left = ReadXMLFloat(l);
    rect.bottom = ReadXMLFloat(b);
    rect.right = ReadXMLFloat(r);
    return rect;
}

D3DXVECTOR3 ReadXMLVector3(const TiXmlNode* node) {
    D3DXVECTOR3 v(0.0f, 0.0f, 0.0f);
    float* out[] = {&v.x, &v.y, &v.z};
    static const char* const kNames[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        const TiXmlNode* child = Child(node, kNames[i]);
        if (!child) break;
        *out[i] = ReadXMLFloat(child);
    }
    return v;
}

int ReadXMLAttributeInt(const TiXmlNode* node, const char* name) {
    if (!node || !name) return 0;
    const TiXmlElement* element = node->ToElement();
    if (!element) return 0;
    const char* text = element->Attribute(name);
    return text ? Platform::AtoiC(text) : 0;
}

bool ReadXMLAttributeBool(const TiXmlNode* node, const char* name) { return ReadXMLAttributeInt(node, name) != 0; }

} // namespace Vorna2
