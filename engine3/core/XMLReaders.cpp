/*
 * Turns TinyXML elements and attributes into engine values. Element readers take the value of the
 * first child node through ElementText and convert it with the C-locale platform conversions.
 * Attribute readers go through QueryInt and QueryDouble, which change their output only when the
 * attribute parses, so each caller sets its default by the value it passes in. The colour,
 * rectangle, vector, matrix and ship-sector readers are built from these two paths. Each starts
 * from a fixed default that present children or attributes overwrite.
 */
#include "engine3/core/XMLReaders.h"
#include "engine3/core/LocalizedText.h"
#include "platform/os/Numbers.h"

namespace Vorna3D {

namespace {

// The element's text: the value of its first child node; null when missing.
const char* ElementText(const TiXmlElement* element) {
    // A null element is accepted, so callers can pass FirstChildElement results without checking
    // them.
    if (!element) return nullptr;
    const TiXmlNode* first = element->FirstChild();
    return first ? first->Value() : nullptr;
}

// The integer attribute into `value`, which is left unchanged when the
// attribute is missing or holds no number.
void QueryInt(const TiXmlElement* e, const char* name, int& value) {
    const char* text = e && name ? e->Attribute(name) : nullptr;
    if (!text) return;
    // An unmoved end pointer means no number was read, and then the caller's value is kept; "abc"
    // leaves it unchanged.
    const char* end = nullptr;
    const int v = Platform::ParseInt(text, &end);
    if (end != text) value = v;
}

// Same rule as QueryInt, for doubles. Its caller AttributeFloat starts from 0.0, which is where
// the 0 default of every float attribute reader comes from.
void QueryDouble(const TiXmlElement* e, const char* name, double& value) {
    const char* text = e && name ? e->Attribute(name) : nullptr;
    if (!text) return;
    const char* end = nullptr;
    const double v = Platform::ParseDouble(text, &end);
    if (end != text) value = v;
}

float AttributeFloat(const TiXmlElement* e, const char* name) {
    double v = 0.0;
    QueryDouble(e, name, v);
    return Platform::ToFloat(v);
}

// Non-element nodes, such as text or comments, become null, and every reader treats null as
// missing.
const TiXmlElement* AsElement(const TiXmlNode* node) { return node ? node->ToElement() : nullptr; }

const char* Localized(const char* text, bool localise) { return localise ? LocalizeText(text) : text; }

// The blanks a number's text may have around it.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

// A missing element or text reads as true, not false.
bool ReadXMLBool(const TiXmlElement* element) {
    const char* text = ElementText(element);
    return text ? Platform::AtoiC(text) != 0 : true;
}

// -1 marks missing, so a text of "-1" cannot be told apart from a missing one here.
int ReadXMLInt(const TiXmlElement* element) {
    const char* text = ElementText(element);
    return text ? Platform::AtoiC(text) : -1;
}

const char* ReadXMLText(const TiXmlElement* element) { return ElementText(element); }

// Digits are summed in a long long, and the scan stops as soon as the value passes 2^31, so no
// number of digits can overflow it. The final bound depends on the sign: "-2147483648" passes,
// "2147483648" fails, and leading zeros as in "0007" cost nothing.
bool IsXMLIntText(const char* text) {
    if (!text) return false;
    const char* p = text;
    while (IsBlank(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (*p < '0' || *p > '9') return false;
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > 2147483648LL) return false;
    }
    while (IsBlank(*p)) ++p;
    // Trailing blanks are allowed but nothing else, so "12 3" fails at the '3'.
    return *p == '\0' && v <= (negative ? 2147483648LL : 2147483647LL);
}

// Uses the same platform double parser as ReadXMLFloat so the accepted forms match. The parsed
// value is discarded and only the end pointer matters.
bool IsXMLFloatText(const char* text) {
    if (!text) return false;
    const char* end = nullptr;
    Platform::ParseDouble(text, &end);
    if (end == text) return false;
    while (IsBlank(*end)) ++end;
    return *end == '\0';
}

// As with ReadXMLInt, -1.0 marks missing; the double is narrowed through ToFloat.
float ReadXMLFloat(const TiXmlElement* element) {
    const char* text = ElementText(element);
    return text ? Platform::ToFloat(Platform::AtofC(text)) : -1.0f;
}

bool ReadXMLString(const TiXmlElement* element, bool localise, std::string& out) {
    // Cleared before the checks, so a false result never leaves earlier contents in out.
    out.clear();
    const char* text = ElementText(element);
    if (!text) return false;
    out = Localized(text, localise);
    return true;
}

// Children are read in the order a, r, g, b, and the loop breaks at the first absent one. So a
// colour without "a" keeps all defaults even when r, g and b are present: <c><r>1</r></c> gives
// r=g=b=0, a=1.
D3DXCOLOR ReadXMLColor(const TiXmlElement* element) {
    D3DXCOLOR c(0.0f, 0.0f, 0.0f, 1.0f);
    if (!element) return c;
    float* fields[] = {&c.a, &c.r, &c.g, &c.b};
    const char* names[] = {"a", "r", "g", "b"};
    for (int i = 0; i < 4; ++i) {
        const TiXmlElement* child = element->FirstChildElement(names[i]);
        if (!child) break;
        *fields[i] = ReadXMLFloat(child);
    }
    return c;
}

FloatRect ReadXMLRect(const TiXmlElement* element) {
    FloatRect r;
    // All four children are looked up before any is read, so a partial rectangle returns all zeros
    // rather than a mix. A present child with no text still reads -1.
    if (!element) return r;
    const TiXmlElement* t = element->FirstChildElement("t");
    const TiXmlElement* l = element->FirstChildElement("l");
    const TiXmlElement* b = element->FirstChildElement("b");
    const TiXmlElement* rr = element->FirstChildElement("r");
    if (!t || !l || !b || !rr) return r;
    r.top = ReadXMLFloat(t);
    r.left = ReadXMLFloat(l);
    r.bottom = ReadXMLFloat(b);
    r.right = ReadXMLFloat(rr);
    return r;
}

// Stops at the first missing child, so a vector with only a "y" child reads (0,0,0).
D3DXVECTOR3 ReadXMLVector3(const TiXmlElement* element) {
    D3DXVECTOR3 v(0.0f, 0.0f, 0.0f);
    if (!element) return v;
    float* fields[] = {&v.x, &v.y, &v.z};
    const char* names[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        const TiXmlElement* child = element->FirstChildElement(names[i]);
        if (!child) break;
        *fields[i] = ReadXMLFloat(child);
    }
    return v;
}

const char* ReadXMLAttributeString(const TiXmlNode* node, const char* name, bool localise) {
    const TiXmlElement* e = AsElement(node);
    const char* text = e && name ? e->Attribute(name) : nullptr;
    return text ? Localized(text, localise) : nullptr;
}

// Goes through the integer reader, so "2" is true, while "abc" or a missing attribute is false.
bool ReadXMLAttributeBool(const TiXmlNode* node, const char* name) { return ReadXMLAttributeInt(node, name) != 0; }

int ReadXMLAttributeInt(const TiXmlNode* node, const char* name) {
    int v = 0;
    QueryInt(AsElement(node), name, v);
    return v;
}

float ReadXMLColumnBattleDistance(const TiXmlNode* node) {
    return AttributeFloat(AsElement(node), "dxColumnBattleDistance");
}

// Each missing attribute is 0, so here a colour without "a" has alpha 0, unlike ReadXMLColor's
// default alpha of 1.
D3DXCOLOR ReadXMLAttributeColor(const TiXmlNode* node) {
    const TiXmlElement* e = AsElement(node);
    return D3DXCOLOR(AttributeFloat(e, "r"), AttributeFloat(e, "g"), AttributeFloat(e, "b"), AttributeFloat(e, "a"));
}

D3DXVECTOR2 ReadXMLAttributeVector2(const TiXmlNode* node) {
    const TiXmlElement* e = AsElement(node);
    return D3DXVECTOR2(AttributeFloat(e, "x"), AttributeFloat(e, "y"));
}

D3DXVECTOR3 ReadXMLAttributeVector3(const TiXmlNode* node) {
    const TiXmlElement* e = AsElement(node);
    return D3DXVECTOR3(AttributeFloat(e, "x"), AttributeFloat(e, "y"), AttributeFloat(e, "z"));
}

D3DXVECTOR4 ReadXMLAttributeVector4(const TiXmlNode* node) {
    const TiXmlElement* e = AsElement(node);
    return D3DXVECTOR4(AttributeFloat(e, "x"), AttributeFloat(e, "y"), AttributeFloat(e, "z"), AttributeFloat(e, "w"));
}

FloatRect ReadXMLAttributeRect(const TiXmlNode* node) {
    const TiXmlElement* e = AsElement(node);
    FloatRect r;
    r.left = AttributeFloat(e, "l");
    r.top = AttributeFloat(e, "t");
    r.right = AttributeFloat(e, "r");
    r.bottom = AttributeFloat(e, "b");
    return r;
}

POINT ReadXMLAttributePoint(const TiXmlNode* node) {
    POINT p{0, 0};
    const TiXmlElement* e = AsElement(node);
    if (!e) return p;
    // One value carried through both reads: a missing "y" keeps "x".
    int v = 0;
    QueryInt(e, "x", v);
    p.x = v;
    QueryInt(e, "y", v);
    p.y = v;
    return p;
}

RECT ReadXMLAttributeIntRect(const TiXmlNode* node) {
    RECT r{0, 0, 0, 0};
    const TiXmlElement* e = AsElement(node);
    if (!e) return r;
    // One value carried through the reads: a missing one repeats the last.
    int v = 0;
    // Example: with l="3" and r="7" the rectangle is left 3, top 3, right 7, bottom 7.
    QueryInt(e, "l", v);
    r.left = v;
    QueryInt(e, "t", v);
    r.top = v;
    QueryInt(e, "r", v);
    r.right = v;
    QueryInt(e, "b", v);
    r.bottom = v;
    return r;
}

// Starts from the identity, written out element by element. A present row child replaces three
// entries whole, with missing attributes reading 0: <Right y="1"/> makes row 0 (0,1,0,0), dropping
// the identity's 1 at [0][0]. Nothing writes m[3][3], so it stays 1.
D3DXMATRIX ReadXMLMatrix(const TiXmlElement* element) {
    D3DXMATRIX m;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) m.m[row][col] = row == col ? 1.0f : 0.0f;
    if (!element) return m;
    const char* rows[] = {"Right", "Up", "Direction", "Position"};
    for (int row = 0; row < 4; ++row) {
        if (const TiXmlElement* child = element->FirstChildElement(rows[row])) {
            const D3DXVECTOR3 v = ReadXMLAttributeVector3(child);
            m.m[row][0] = v.x;
            m.m[row][1] = v.y;
            m.m[row][2] = v.z;
        }
    }
    // Scale goes into _14, _24 and _34, the fourth column of rows 0-2, not the diagonal; without
    // it those stay 0.
    if (const TiXmlElement* scale = element->FirstChildElement("Scale")) {
        const D3DXVECTOR3 s = ReadXMLAttributeVector3(scale);
        m._14 = s.x;
        m._24 = s.y;
        m._34 = s.z;
    }
    return m;
}

// The sector is written in place and never reset, so fields of absent children keep whatever the
// caller put there.
bool ReadXMLShipSector(const TiXmlElement* element, ShipSector* sector) {
    if (!element || !sector) return false;
    struct Pair {
        const char* name;
        D3DXVECTOR2 ShipSector::*field;
    };
    // A table of member pointers lets the six two-component children share one loop; the
    // three-component and scalar children follow separately.
    static const Pair pairs[] = {
        {"Direction", &ShipSector::Direction},       {"Right", &ShipSector::Right},
        {"LeftPosition", &ShipSector::LeftPosition}, {"RightPosition", &ShipSector::RightPosition},
        {"LeftAngles", &ShipSector::LeftAngles},     {"RightAngles", &ShipSector::RightAngles},
    };
    for (const Pair& p : pairs)
        if (const TiXmlElement* child = element->FirstChildElement(p.name))
            sector->*p.field = ReadXMLAttributeVector2(child);
    if (const TiXmlElement* child = element->FirstChildElement("TopPosition"))
        sector->TopPosition = ReadXMLAttributeVector3(child);
    if (const TiXmlElement* child = element->FirstChildElement("ButtomPosition"))
        sector->ButtomPosition = ReadXMLAttributeVector3(child);
    // The angles use element text, so a present angle child with no text sets -1.
    if (const TiXmlElement* child = element->FirstChildElement("TopAngle")) sector->TopAngle = ReadXMLFloat(child);
    if (const TiXmlElement* child = element->FirstChildElement("ButtomAngle"))
        sector->ButtomAngle = ReadXMLFloat(child);
    return true;
}

} // namespace Vorna3D
