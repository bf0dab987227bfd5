// The nesting check against the parser on arbitrary text: the parser never
// reaches an element deeper than the check counted, and on a text it parses
// without an error the two agree exactly. (A document keeps every element the
// parser began, also where it stopped with an error.)
#include "platform/os/XmlText.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <tinyxml.h>
#include <utility>
#include <vector>

namespace {

int TreeDepth(const TiXmlNode& root) {
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> stack{{&root, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > deepest) deepest = depth;
        for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling())
            stack.push_back({c, depth + (c->ToElement() ? 1 : 0)});
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    constexpr int kCap = 2000;
    const int counted = Platform::XmlNestingDepth(text, kCap);
    if (counted > kCap) return 0;
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    const int parsed = TreeDepth(doc);
    if (parsed > counted || (!doc.Error() && parsed != counted)) std::abort();
    return 0;
}
