/*
 * Loads and parses XML data under two limits: a byte cap on the file read and a nesting cap passed
 * to the checked parser. It also reads single numbers from text. The number readers fail only when
 * the platform parser's end pointer did not move, that is, when no number was read.
 */
#include "engine3/core/SafeXml.h"

#include "platform/os/Numbers.h"
#include "platform/os/Paths.h"
#include "platform/os/XmlParse.h"

namespace Vorna3D {


bool ParseXmlText(const std::string& text, TiXmlDocument& doc) {
    return Platform::ParseCheckedXml(text, doc, kMaxXmlDepth);
}

bool LoadXmlFile(const std::string& path, TiXmlDocument& doc) {
    std::string text;
    // A file larger than kMaxXmlFileBytes fails here, before the parser sees any of it.
    if (!Platform::ReadTextFile(path, text, kMaxXmlFileBytes)) return false;
    if (!ParseXmlText(text, doc)) return false;
    doc.SetValue(path.c_str());
    return true;
}

bool ParseFloatC(const char* text, float& out) {
    const char* end = nullptr;
    const double v = Platform::ParseDouble(text, &end);
    if (!text || end == text) return false;
    out = Platform::ToFloat(v);
    return true;
}

bool ParseIntC(const char* text, int& out) {
    const char* end = nullptr;
    const int v = Platform::ParseInt(text, &end);
    if (!text || end == text) return false;
    out = v;
    return true;
}

} // namespace Vorna3D
