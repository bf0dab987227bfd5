/*
 * Checks data file names and loads XML with limits. LoadXmlFile reads at most kMaxXmlFileBytes
 * through the platform reader. ParseXmlText checks the size again and parses with the depth limit
 * kMaxXmlDepth.
 */
#include "campaign/data/DataFiles.h"

#include "platform/os/Paths.h"
#include "platform/os/XmlParse.h"

namespace VornaCampaign {

bool IsSafeDataFileName(const char* name) {
    if (!name) return false;
    const std::string text(name);
    if (text.empty()) return true;
    if (text[0] == '/' || text[0] == '\\') return false;
    // A drive prefix such as "C:" is refused.
    if (text.size() >= 2 && text[1] == ':') return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    std::size_t start = 0;
    // Segments are split on either separator, and a segment that is exactly ".." is refused, so
    // "a/../b" fails while "..a" passes. A trailing separator yields one empty final segment
    // before start passes the end.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

bool ParseXmlText(const std::string& text, TiXmlDocument& doc) {
    // Texts are single-byte (code page 1251).
    return text.size() <= kMaxXmlFileBytes && Platform::ParseCheckedXml(text, doc, kMaxXmlDepth);
}

bool LoadXmlFile(const std::string& path, TiXmlDocument& doc) {
    std::string text;
    if (!Platform::ReadTextFile(path, text, kMaxXmlFileBytes)) return false;
    return ParseXmlText(text, doc);
}

} // namespace VornaCampaign
