/*
 * Reads whole numbers and plain numbers from XML element text or attributes through the engine's
 * readers, and always returns the value read. When the text is not clean, a level-2 log line names
 * the operation, the field, the quoted text, the value read and the file. The file is the path the
 * element's document holds, cut for display. The IsFinite overloads check floats, vectors and
 * matrices, and LogNotFinite reports a field that failed that check.
 */
#include "seabattle/game/FileValues.h"

#include <tinyxml.h>

#include <cmath>

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/XMLReaders.h"
#include "engine3/world/physics/CDX9KelPhysicalBody.h"

namespace SeaBattle {

namespace {

// The text as the line quotes it: a hostile text may be long.
std::string Quoted(const char* text) {
    // A null text is shown as "no text", so the warning line still reads.
    if (!text) return "no text";
    constexpr size_t kShown = 40;
    std::string s(text);
    // A 50-character text is shown as its first 40 characters plus "...", 43 characters inside the
    // quotes.
    if (s.size() > kShown) s = s.substr(0, kShown) + "...";
    return "'" + s + "'";
}

// The file of the node as a line names it: cut as a path text holds it.
std::string ShownPath(const TiXmlNode* node) { return Vorna3D::CDX9KelUtils::CutPath(DocumentPath(node)); }

void WarnUnclean(const TiXmlNode* node, const char* text, int value, const char* op, const char* field) {
    Vorna3D::g_Log.Write(2, "%s : '%s' is not a whole 32-bit number (%s, read as %d) in file : %s\n", op, field,
                         Quoted(text).c_str(), value, ShownPath(node).c_str());
}

} // namespace

const char* DocumentPath(const TiXmlNode* node) {
    const TiXmlDocument* doc = node ? node->GetDocument() : nullptr;
    const char* path = doc ? doc->Value() : nullptr;
    // A null node, document or path gives the empty string, so the log lines can always print it.
    return path ? path : "";
}

int ReadCheckedInt(const TiXmlElement* element, const char* op, const char* field) {
    const int value = Vorna3D::ReadXMLInt(element);
    const char* text = Vorna3D::ReadXMLText(element);
    // The check only warns: the caller gets the reader's value even when the text is not a clean
    // number.
    if (!Vorna3D::IsXMLIntText(text)) WarnUnclean(element, text, value, op, field);
    return value;
}

float ReadCheckedFloat(const TiXmlElement* element, const char* op, const char* field) {
    const float value = Vorna3D::ReadXMLFloat(element);
    const char* text = Vorna3D::ReadXMLText(element);
    if (!Vorna3D::IsXMLFloatText(text))
        Vorna3D::g_Log.Write(2, "%s : '%s' is not a plain number (%s, read as %g) in file : %s\n", op, field,
                             Quoted(text).c_str(), static_cast<double>(value), ShownPath(element).c_str());
    return value;
}

int ReadCheckedAttributeInt(const TiXmlElement* element, const char* name, const char* op, const char* field) {
    const int value = Vorna3D::ReadXMLAttributeInt(element, name);
    // The raw attribute text is read here so the warning can quote what the file holds; a null
    // element gives no text.
    const char* text = element ? element->Attribute(name) : nullptr;
    if (!Vorna3D::IsXMLIntText(text)) WarnUnclean(element, text, value, op, field);
    return value;
}

bool IsFinite(float value) { return std::isfinite(value); }
bool IsFinite(const D3DXVECTOR2& v) { return IsFinite(v.x) && IsFinite(v.y); }
bool IsFinite(const D3DXVECTOR3& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }
bool IsFinite(const D3DXMATRIX& m) { return Vorna3D::IsFiniteMatrix(m); }

void LogNotFinite(const TiXmlNode* node, const char* op, const std::string& field) {
    Vorna3D::g_Log.Write(3, "%s : '%s' is not a finite number in file : %s\n", op, field.c_str(),
                         ShownPath(node).c_str());
}

} // namespace SeaBattle
