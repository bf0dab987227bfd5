// The nesting check against the parser: on the demo data's XML files (with
// their declarations, comments and CDATA) and on texts that hide '<' and end
// tags inside the nodes the parser reads whole.
#include "platform/os/XmlText.h"
#include "common/HostileXml.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kDepth = 64;

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(XmlText, EveryDemoXmlFilePassesAndCountsAsTheParserNests) {
    namespace fs = std::filesystem;
    int files = 0, withDeclaration = 0, withComment = 0, withCdata = 0;
    for (const char* root : {VORNA_SOURCE_DIR "/data/demo", VORNA_BIN_DIR}) {
        for (const auto& entry : fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink)) {
            if (!entry.is_regular_file() || entry.file_size() > (4u << 20)) continue;
            const std::string text = ReadAll(entry.path());
            const size_t first = text.find_first_not_of(" \t\r\n");
            if (first == std::string::npos || text[first] != '<' || text.find('\0') != std::string::npos) continue;
            // Counted first: the parser is given nothing that could be deep.
            const int counted = Platform::XmlNestingDepth(text, 1000);
            ASSERT_LE(counted, 1000) << entry.path();
            TiXmlDocument doc;
            doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
            if (doc.Error()) continue; // not an XML file (a text that begins with '<')
            ++files;
            withDeclaration += text.find("<?xml") != std::string::npos;
            withComment += text.find("<!--") != std::string::npos;
            withCdata += text.find("<![CDATA[") != std::string::npos;
            EXPECT_TRUE(Platform::XmlDepthWithin(text, kDepth)) << entry.path();
            EXPECT_EQ(counted, VornaTest::XmlTreeDepth(doc)) << entry.path();
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_GT(withDeclaration, 0);
    EXPECT_GT(withComment, 0);
    EXPECT_GT(withCdata, 0);
}

TEST(XmlText, NodesThatHideEndTagsNestAsTheParserReadsThem) {
    struct Case {
        const char* text;
        int depth; // as the parser nests it
    } const cases[] = {
        {"<a><b/></a>", 2},
        {"<?xml version=\"1.0\"?><!-- <a> --><a><![CDATA[<b><c>]]></a>", 1},
        {"<a><?</a><b></b></a>", 2},
        {"<a><?</><b></b></a>", 2},
        {"<a><!x</a><b></b></a>", 2},
        {"<a><!DOCTYPE </a><b></b></a>", 2},
        {"<a><!- </a><b></b></a>", 2},
        {"<a><![CDATA </a><b></b></a>", 2},
        {"<a>< </a><b></b></a>", 2},
        // The declaration's own attributes keep a '>' in their quotes; others do not.
        {"<a><?xml version=\"<a>\"?><b/></a>", 2},
        {"<a><?xml foo=\"x>\"?><b/></a>", 2},
        {"<?xml version=\">\"?><a><b/></a>", 2},
        // An unknown node ends at its first '>', quotes or not.
        {"<a><!x \">\"<b></b></a>", 2},
        // A character reference runs to its ';', over whatever lies between.
        {"<a>&#x</a>x1;<b></b></a>", 2},
        {"<a v=\"&#x\" w='x1;\"><b><b></b></b>'></a>", 3},
        // Left open: the node runs to the end of the text.
        {"<a><b><?</b></a>", 2},
        {"<a><b><!-- </b></a>", 2},
        // A byte from 127 up begins a name.
        {"<a><\xE9></\xE9></a>", 2},
        {"</a><a><b/></a>", 2},
    };
    for (const Case& c : cases) {
        TiXmlDocument doc;
        doc.Parse(c.text, nullptr, TIXML_ENCODING_LEGACY);
        EXPECT_EQ(VornaTest::XmlTreeDepth(doc), c.depth) << c.text;
        EXPECT_EQ(Platform::XmlNestingDepth(c.text, 1000), c.depth) << c.text;
    }
}

TEST(XmlText, HostileTextsAreRefusedAndTheDepthLimitStays) {
    std::vector<VornaTest::HostileXml> hostile = VornaTest::HostileXmlTexts();
    // A '>' in the declaration's quotes does not end it: what follows is the
    // document, nested as deep as ever.
    hostile.push_back({"declaration holding a '>'", "<?xml version=\">\"?>" +
                                                        VornaTest::RepeatedUnit("<a>", VornaTest::kHostileUnits, "</a>")});
    for (const auto& h : hostile) {
        EXPECT_FALSE(Platform::XmlDepthWithin(h.text, kDepth)) << h.name;
        EXPECT_EQ(Platform::XmlNestingDepth(h.text, kDepth), kDepth + 1) << h.name;
    }
    // 64 elements open around a point pass (an empty element inside them
    // opens none); 65 do not.
    std::string at = VornaTest::RepeatedUnit("<a>", kDepth, "</a>");
    EXPECT_TRUE(Platform::XmlDepthWithin(at, kDepth));
    at.insert(3 * kDepth, "<b/>");
    EXPECT_TRUE(Platform::XmlDepthWithin(at, kDepth));
    EXPECT_FALSE(Platform::XmlDepthWithin(VornaTest::RepeatedUnit("<a>", kDepth + 1, "</a>"), kDepth));
}

} // namespace
