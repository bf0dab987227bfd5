#pragma once
// Hostile XML texts for the readers' tables, made at test time: units that
// hide a closing tag inside a node the parser reads whole, repeated past the
// depth at which the parser's recursion overflows the stack, each closed
// well-formed at the end; and a plain file of 60,000 nested elements.
#include <string>
#include <tinyxml.h>
#include <utility>
#include <vector>

namespace VornaTest {

// The deepest element of a parsed document, an empty element one below its
// parent (a document keeps every element the parser began, also where it
// stopped with an error); without recursion.
inline int XmlTreeDepth(const TiXmlNode& root) {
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

struct HostileXml {
    std::string name;
    std::string text;
};

// Units repeated this often nest deeper than the parser's stack holds (it
// overflowed near 37,000), and every text stays under the readers' 1 MiB cap.
constexpr int kHostileUnits = 45000;

inline std::string RepeatedUnit(const std::string& unit, int count, const std::string& closer) {
    std::string text;
    text.reserve((unit.size() + closer.size()) * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) text += unit;
    for (int i = 0; i < count; ++i) text += closer;
    return text;
}

inline std::vector<HostileXml> HostileXmlTexts(const std::string& rootName = "font") {
    return {
        {"pi holding an end tag", RepeatedUnit("<a><?</a>", kHostileUnits, "</a>")},
        {"pi holding an empty end tag", RepeatedUnit("<a><?</>", kHostileUnits, "</a>")},
        {"unknown node holding an end tag", RepeatedUnit("<a><!x</a>", kHostileUnits, "</a>")},
        {"doctype holding an end tag", RepeatedUnit("<a><!DOCTYPE </a>", kHostileUnits, "</a>")},
        {"character reference holding an end tag", RepeatedUnit("<a>&#x</a>x1;", kHostileUnits, "</a>")},
        {"60000 plain nested elements",
         RepeatedUnit("<" + rootName + ">", 60000, "</" + rootName + ">")},
    };
}

} // namespace VornaTest
