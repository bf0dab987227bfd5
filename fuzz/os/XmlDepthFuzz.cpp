// The nesting check against the parser on arbitrary text: the parser never
// reaches an element deeper than the check counted, and on a text it parses
// without an error the two agree exactly. (A document keeps every element the
// parser began, also where it stopped with an error.)
#include "platform/os/XmlText.h"
#include "tests/common/HostileXml.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <tinyxml.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    constexpr int kCap = 2000;
    const int counted = Platform::XmlNestingDepth(text, kCap);
    if (counted > kCap) return 0;
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    const int parsed = VornaTest::XmlTreeDepth(doc);
    if (parsed > counted || (!doc.Error() && parsed != counted)) std::abort();
    return 0;
}
