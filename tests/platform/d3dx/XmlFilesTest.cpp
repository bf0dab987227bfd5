// XML files that open with a UTF-8 byte-order mark, as editors write them,
// given to both ways the programs read XML from a file: the data files (every
// reader's text goes through the checked parse) and the effect files. The
// mark at the first byte is passed over as the parser passes over it when it
// reads a file on its own; the same three bytes anywhere else are what they
// were before: text, which before the root is no document.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <functional>
#include <string>

#include "TestFolder.h"
#include "common/OffscreenDevice.h"
#include "platform/d3dx/d3dx9.h"
#include "platform/os/Paths.h"
#include "platform/os/XmlParse.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";

TEST(XmlFiles, AByteOrderMarkAtTheFirstByteIsPassedOverByEveryReader) {
    VornaTest::OffscreenDevice gfx;
    const bool device = gfx.Create();
    struct Reader {
        const char* name;
        std::string body;
        std::function<bool(const std::string& path)> read;
    };
    const Reader readers[] = {
        {"data file", "<?xml version=\"1.0\" ?>\n<Main><Value>1</Value></Main>\n",
         [](const std::string& path) {
             std::string text;
             TiXmlDocument doc;
             if (!Platform::ReadTextFile(path, text) || !Platform::ParseCheckedXml(text, doc, 64)) return false;
             const TiXmlElement* root = doc.RootElement();
             const TiXmlElement* value = root ? root->FirstChildElement("Value") : nullptr;
             return value && std::string(root->Value()) == "Main" && value->GetText() &&
                    std::string(value->GetText()) == "1";
         }},
        {"effect file",
         "<Effect><Technique name=\"T\"><Pass>"
         "<VertexShader><![CDATA[ in vec3 vPosition; void main() { gl_Position = vorna_Clip(vec4(vPosition, 1.0)); } "
         "]]></VertexShader>"
         "<FragmentShader><![CDATA[ out vec4 outColor; void main() { outColor = vec4(1.0); } ]]></FragmentShader>"
         "</Pass></Technique></Effect>",
         [&gfx](const std::string& path) {
             ID3DXEffect* effect = nullptr;
             ID3DXBuffer* errors = nullptr;
             const HRESULT hr = D3DXCreateEffectFromFileA(gfx.m_pDevice, path.c_str(), nullptr, nullptr, 0, nullptr,
                                                          &effect, &errors);
             if (effect) effect->Release();
             if (errors) errors->Release();
             return hr == D3D_OK && effect != nullptr;
         }},
    };
    const struct {
        const char* where;
        std::string before; // what stands before the document
        bool read;
    } placements[] = {
        {"no mark", "", true},
        {"a mark at the first byte", kMark, true},
        {"a mark after a blank", " " + kMark, false},
        {"a mark after a line end", "\n" + kMark, false},
        {"two marks", kMark + kMark, false},
        {"half a mark", "\xEF\xBB", false},
    };
    const std::filesystem::path folder = VornaTest::FreshFolder();
    for (const Reader& r : readers) {
        if (!device && std::string(r.name) == "effect file") continue;
        for (const auto& p : placements) {
            SCOPED_TRACE(std::string(r.name) + ", " + p.where);
            const std::string path = (folder / "file.xml").string();
            VornaTest::WriteText(path, p.before + r.body);
            EXPECT_EQ(r.read(path), p.read);
        }
    }
    // Inside an element the three bytes are the element's text, kept whole.
    TiXmlDocument doc;
    ASSERT_TRUE(Platform::ParseCheckedXml(kMark + "<Main>" + kMark + "1</Main>", doc, 64));
    EXPECT_EQ(std::string(doc.RootElement()->GetText()), kMark + "1");
    // The nesting limit holds behind a mark: 64 elements pass, 65 do not.
    const auto nested = [](int depth) {
        std::string text = kMark;
        for (int i = 0; i < depth; ++i) text += "<a>";
        for (int i = 0; i < depth; ++i) text += "</a>";
        return text;
    };
    EXPECT_TRUE(Platform::ParseCheckedXml(nested(64), doc, 64));
    EXPECT_FALSE(Platform::ParseCheckedXml(nested(65), doc, 64));
}

} // namespace
