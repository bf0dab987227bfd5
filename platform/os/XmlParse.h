#pragma once
// Parsing XML text that comes from a file: the text is checked before the
// recursive parser sees it.
#include <cstring>
#include <string>
#include <tinyxml.h>

#include "platform/os/XmlText.h"

namespace Platform {

// Parses `file` into `doc`: false when it holds a zero byte (the parser would
// stop there; such a file is not text), nests elements deeper than `maxDepth`
// or is not well-formed. Texts are single bytes: read as UTF-8 the parser
// would step over a lead byte at the end of the text and past its end. A
// byte-order mark opening the file is passed over, as the parser does.
inline bool ParseCheckedXml(const std::string& file, TiXmlDocument& doc, int maxDepth) {
    const size_t start = XmlDocumentStart(file);
    const std::string rest = start ? file.substr(start) : std::string();
    const std::string& text = start ? rest : file;
    if (std::memchr(text.data(), '\0', text.size())) return false;
    if (!XmlDepthWithin(text, maxDepth)) return false;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    return !doc.Error();
}

} // namespace Platform
