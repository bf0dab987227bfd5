/*
 * Tests the XML readers against one parsed fixture: each test takes a named child of the root
 * element and checks what the int, float, bool, text, colour, rect, vector, matrix and ship-sector
 * readers return, including their fallbacks for a missing element, empty text or an odd first
 * child. Only the strings test installs a stub of the localised-name interface, and TearDown
 * clears it so every other test reads keys as written. The last test switches the process locale
 * to a comma-decimal one to check that numbers still read with a dot.
 */
#include "engine3/core/LocalizedText.h"
#include "engine3/core/XMLReaders.h"

#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <array>
#include <map>

using namespace Vorna3D;

namespace {

// Each element shows one quirk: Commented has a comment before its text, Nested an element before
// its text, RectNoR lacks r, Vec lacks y, and Attrs carries the inputs of every attribute reader
// at once.
const char* kFixture = R"(<Root>
  <Volume>80</Volume>
  <Speed>2.5</Speed>
  <Flag>0</Flag>
  <Empty></Empty>
  <Commented><!-- 12 -->34</Commented>
  <Nested><Child/>5</Nested>
  <NotNumber>abc</NotNumber>
  <Name>Harbour</Name>
  <Key>_LN_GUI_Start</Key>
  <Prefix>_LN_GUI</Prefix>
  <Color><a>0.5</a><r>1</r><b>0.25</b></Color>
  <FullColor><a>1</a><r>0.1</r><g>0.2</g><b>0.3</b></FullColor>
  <Rect><t>1</t><l>2</l><b>3</b><r>4</r></Rect>
  <RectNoR><t>1</t><l>2</l><b>3</b></RectNoR>
  <Vec><x>1</x><z>3</z></Vec>
  <Attrs s="text" key="_LN_GUI_Start" on="1" off="0" bad="x1" n="-42" dxColumnBattleDistance="12.5"
         r="0.25" g="0.5" b="0.75" x="1.5" y="-2" z="3" w="4" l="5" t="6"/>
  <Point x="7"/>
  <PointXY x="7" y="9"/>
  <IntRect l="5" r="7"/>
  <IntRectNoL t="3" b="x"/>
  <Matrix><Scale x="2" y="3" z="4"/></Matrix>
  <FullMatrix><Right x="0" y="0" z="-1"/><Up x="0" y="1"/><Direction x="1" y="0" z="0"/>
              <Position x="10" y="20" z="30"/></FullMatrix>
  <Sector><Direction x="0" y="1"/><LeftAngles x="-0.5" y="0.5"/><TopPosition x="1" y="2" z="3"/>
          <ButtomAngle>0.25</ButtomAngle></Sector>
</Root>)";

// Resolves only keys that begin with "_LN_", looking up the rest in names; any other key, or a
// rest not in the map, gives null. Example: "_LN_GUI_Start" drops its four prefix bytes and finds
// "GUI_Start", giving "Start the battle".
class NamesStub : public ILocalizedNames {
public:
    const char* GetLocalizedName(const char* key) const override {
        if (!key || std::strncmp(key, "_LN_", 4) != 0) return nullptr;
        auto it = names.find(key + 4);
        return it == names.end() ? nullptr : it->second.c_str();
    }
    // "GUI" maps to an empty text so that Prefix, "_LN_GUI", resolves to "" rather than to null.
    std::map<std::string, std::string> names{{"GUI_Start", "Start the battle"}, {"GUI", ""}};
};

class XMLReadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.Parse(kFixture);
        // Every test reads through root, so a fixture that fails to parse stops the test here.
        ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
        root = doc.RootElement();
    }
    // The stub lives on the stack of the test that installs it, so the global must not keep
    // pointing at it afterwards.
    void TearDown() override { SetLocalizedNames(nullptr); }
    // Gives null for a name the root lacks; the tests use "Missing" for exactly that case.
    const TiXmlElement* El(const char* name) const { return root->FirstChildElement(name); }
    TiXmlDocument doc;
    const TiXmlElement* root = nullptr;
};

TEST_F(XMLReadersTest, ElementTextDefaultsAndOddities) {
    EXPECT_EQ(ReadXMLInt(El("Volume")), 80);
    EXPECT_FLOAT_EQ(ReadXMLFloat(El("Speed")), 2.5f);
    EXPECT_FALSE(ReadXMLBool(El("Flag")));
    EXPECT_TRUE(ReadXMLBool(El("Volume")));
    // Missing element or text.
    for (const char* name : {"Missing", "Empty"}) {
        // A missing element reads as true, unlike the attribute bool reader below, which reads a
        // missing attribute as false.
        EXPECT_TRUE(ReadXMLBool(El(name))) << name;
        EXPECT_EQ(ReadXMLInt(El(name)), -1) << name;
        EXPECT_FLOAT_EQ(ReadXMLFloat(El(name)), -1.0f) << name;
    }
    EXPECT_EQ(ReadXMLInt(nullptr), -1);
    // The first child counts whatever it is: the comment text, the element name.
    EXPECT_EQ(ReadXMLInt(El("Commented")), 12);
    // Child holds no digits, so the int reader gives 0, as it does for "abc", not the -1 it gives
    // for absent text.
    EXPECT_EQ(ReadXMLInt(El("Nested")), 0);
    EXPECT_EQ(ReadXMLInt(El("NotNumber")), 0);
    EXPECT_FLOAT_EQ(ReadXMLFloat(El("NotNumber")), 0.0f);
}

// A whole 32-bit number is the only integer text that reads as it stands;
// everything else reads as something (0, the limit, the leading digits).
TEST_F(XMLReadersTest, WholeIntTextIsTellable) {
    // The cases sit on both edges of the 32-bit range: 2147483647 and -2147483648 are whole, one
    // past either is not; blanks around the number pass, while an inner blank, hex, an exponent or
    // a decimal point fail.
    const struct {
        const char* text;
        bool whole;
    } cases[] = {
        {"80", true},           {" -42 ", true},        {"+7", true},
        {"0009", true},         {"2147483647", true},   {"-2147483648", true},
        {"2147483648", false},  {"-2147483649", false}, {"99999999999999999999", false},
        {"1e999", false},       {"2.5", false},         {"lots", false},
        {"", false},            {"-", false},           {"12 13", false},
        {"0x10", false},        {" ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsXMLIntText(c.text), c.whole) << "'" << c.text << "'";
    EXPECT_FALSE(IsXMLIntText(nullptr));
    // A float's text: one number as the float reader reads it, blanks around.
    const struct {
        const char* text;
        bool plain;
    } floats[] = {
        {"0.2", true},   {" -1e3 ", true}, {".5", true},  {"7", true},     {"inf", true},  {"nan", true},
        {"0.2x", false}, {"x", false},     {"", false},   {" ", false},    {"0.2 3", false}, {"1,5", false},
    };
    for (const auto& c : floats) EXPECT_EQ(IsXMLFloatText(c.text), c.plain) << "'" << c.text << "'";
    EXPECT_FALSE(IsXMLFloatText(nullptr));
    // The text the readers see: the first child node's, whatever it is.
    EXPECT_STREQ(ReadXMLText(El("Volume")), "80");
    // The first child is the comment, so the text is the comment's own, blanks included, and not
    // the later "34".
    EXPECT_STREQ(ReadXMLText(El("Commented")), " 12 ");
    // Empty has no child node at all, so the result is null rather than an empty string.
    EXPECT_EQ(ReadXMLText(El("Empty")), nullptr);
    EXPECT_EQ(ReadXMLText(nullptr), nullptr);
}

TEST_F(XMLReadersTest, StringsAndLocalisation) {
    // Preset so that each read visibly overwrites it: a missing element empties it and returns
    // false.
    std::string out = "stale";
    EXPECT_TRUE(ReadXMLString(El("Name"), false, out));
    EXPECT_EQ(out, "Harbour");
    EXPECT_FALSE(ReadXMLString(El("Missing"), false, out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(ReadXMLString(El("Empty"), true, out));

    // Nothing installed: no text is a key.
    EXPECT_TRUE(ReadXMLString(El("Key"), true, out));
    EXPECT_EQ(out, "_LN_GUI_Start");
    EXPECT_STREQ(ReadXMLAttributeString(El("Attrs"), "key", true), "_LN_GUI_Start");

    NamesStub names;
    SetLocalizedNames(&names);
    EXPECT_TRUE(ReadXMLString(El("Key"), true, out));
    EXPECT_EQ(out, "Start the battle");
    EXPECT_TRUE(ReadXMLString(El("Key"), false, out)); // not asked to localise
    EXPECT_EQ(out, "_LN_GUI_Start");
    EXPECT_TRUE(ReadXMLString(El("Prefix"), true, out)); // a key that only begins longer keys
    // The read still succeeds: an empty translation counts as found.
    EXPECT_EQ(out, "");
    EXPECT_TRUE(ReadXMLString(El("Name"), true, out)); // not a key
    EXPECT_EQ(out, "Harbour");
    EXPECT_STREQ(ReadXMLAttributeString(El("Attrs"), "key", true), "Start the battle");
    // "text" has no "_LN_" prefix, so the stub gives null and the attribute comes back as written.
    EXPECT_STREQ(ReadXMLAttributeString(El("Attrs"), "s", true), "text");
    EXPECT_EQ(ReadXMLAttributeString(El("Attrs"), "missing", true), nullptr);
    EXPECT_EQ(ReadXMLAttributeString(nullptr, "s", false), nullptr);
}

TEST_F(XMLReadersTest, ChildElementComposites) {
    const D3DXCOLOR c = ReadXMLColor(El("Color")); // stops at the missing "g"
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    // g is missing, so g and b both stay 0 even though the fixture gives b as 0.25.
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    const D3DXCOLOR full = ReadXMLColor(El("FullColor"));
    EXPECT_EQ(full, D3DXCOLOR(0.1f, 0.2f, 0.3f, 1.0f));
    // A null element gives opaque black, alpha 1.
    EXPECT_EQ(ReadXMLColor(nullptr), D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f));

    const FloatRect r = ReadXMLRect(El("Rect"));
    // The children, written in t, l, b, r order, land by name: left 2, top 1, right 4, bottom 3.
    EXPECT_EQ((std::array<float, 4>{r.left, r.top, r.right, r.bottom}), (std::array<float, 4>{2, 1, 4, 3}));
    const FloatRect z = ReadXMLRect(El("RectNoR"));
    // With r missing, all four fields are 0, even the three present ones, unlike the colour, which
    // keeps what it read before the gap.
    EXPECT_EQ((std::array<float, 4>{z.left, z.top, z.right, z.bottom}), (std::array<float, 4>{0, 0, 0, 0}));

    EXPECT_EQ(ReadXMLVector3(El("Vec")), D3DXVECTOR3(1, 0, 0)); // stops at the missing "y"
    EXPECT_EQ(ReadXMLVector3(nullptr), D3DXVECTOR3(0, 0, 0));
}

TEST_F(XMLReadersTest, AttributeReaders) {
    const TiXmlElement* a = El("Attrs");
    EXPECT_TRUE(ReadXMLAttributeBool(a, "on"));
    EXPECT_FALSE(ReadXMLAttributeBool(a, "off"));
    EXPECT_FALSE(ReadXMLAttributeBool(a, "missing"));
    // "x1" is not a number and reads as false, the same as a missing attribute.
    EXPECT_FALSE(ReadXMLAttributeBool(a, "bad"));
    EXPECT_EQ(ReadXMLAttributeInt(a, "n"), -42);
    // A missing attribute or a null name gives 0, not the -1 of the element int reader.
    EXPECT_EQ(ReadXMLAttributeInt(a, "missing"), 0);
    EXPECT_EQ(ReadXMLAttributeInt(a, nullptr), 0);
    EXPECT_FLOAT_EQ(ReadXMLColumnBattleDistance(a), 12.5f);
    EXPECT_FLOAT_EQ(ReadXMLColumnBattleDistance(El("Point")), 0.0f);
    EXPECT_EQ(ReadXMLAttributeColor(a), D3DXCOLOR(0.25f, 0.5f, 0.75f, 0.0f)); // "a" missing: 0
    EXPECT_EQ(ReadXMLAttributeVector2(a), D3DXVECTOR2(1.5f, -2.0f));
    EXPECT_EQ(ReadXMLAttributeVector3(a), D3DXVECTOR3(1.5f, -2.0f, 3.0f));
    EXPECT_EQ(ReadXMLAttributeVector4(a), D3DXVECTOR4(1.5f, -2.0f, 3.0f, 4.0f));
    // Matrix has no x, y or z attributes of its own; those on its Scale child do not count.
    EXPECT_EQ(ReadXMLAttributeVector3(El("Matrix")), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    const FloatRect fr = ReadXMLAttributeRect(a); // "r" is 0.25 here, "b" 0.75
    EXPECT_EQ((std::array<float, 4>{fr.left, fr.top, fr.right, fr.bottom}), (std::array<float, 4>{5, 6, 0.25f, 0.75f}));

    // A node that is not an element reads as missing.
    const TiXmlNode* comment = El("Commented")->FirstChild();
    ASSERT_NE(comment->ToComment(), nullptr);
    // El("Commented")->FirstChild() is a comment, so every attribute read on it gets the
    // missing-element result.
    EXPECT_EQ(ReadXMLAttributeInt(comment, "x"), 0);
    EXPECT_EQ(ReadXMLAttributeString(comment, "x", false), nullptr);
}

TEST_F(XMLReadersTest, PointAndIntRectRepeatMissingValues) {
    const POINT p = ReadXMLAttributePoint(El("Point"));
    EXPECT_EQ(p.x, 7);
    // Point has only x, so y repeats it: (7, 7).
    EXPECT_EQ(p.y, 7);
    const POINT q = ReadXMLAttributePoint(El("PointXY"));
    EXPECT_EQ(q.y, 9);
    const POINT none = ReadXMLAttributePoint(nullptr);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);

    struct Case {
        const char* element;
        RECT expected;
    } cases[] = {{"IntRect", {5, 5, 7, 7}}, {"IntRectNoL", {0, 3, 3, 3}}, {"Missing", {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        const RECT r = ReadXMLAttributeIntRect(El(c.element));
        EXPECT_EQ((std::array<LONG, 4>{r.left, r.top, r.right, r.bottom}),
                  (std::array<LONG, 4>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << c.element;
    }
}

TEST_F(XMLReadersTest, MatrixRowsAndScaleColumn) {
    const D3DXMATRIX s = ReadXMLMatrix(El("Matrix"));
    // Scale fills the fourth column of the first three rows; the rest is identity, so row 0 is {1,
    // 0, 0, 2}.
    const float expected[4][4] = {{1, 0, 0, 2}, {0, 1, 0, 3}, {0, 0, 1, 4}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(s.m[r][c], expected[r][c]) << r << "," << c;

    const D3DXMATRIX m = ReadXMLMatrix(El("FullMatrix"));
    // Right, Up and Direction fill rows 0 to 2 and Position fills row 3; the z that Up lacks reads
    // as 0.
    const float full[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {10, 20, 30, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], full[r][c]) << r << "," << c;

    const D3DXMATRIX id = ReadXMLMatrix(nullptr);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(id.m[r][c], r == c ? 1.0f : 0.0f);
}

TEST_F(XMLReadersTest, ShipSectorFillsOnlyWhatIsPresent) {
    ShipSector sector;
    // Preset so the checks show that absent children leave their fields as they were.
    sector.TopAngle = 9.0f;
    sector.Right = D3DXVECTOR2(4.0f, 4.0f);
    EXPECT_TRUE(ReadXMLShipSector(El("Sector"), &sector));
    EXPECT_EQ(sector.Direction, D3DXVECTOR2(0.0f, 1.0f));
    EXPECT_EQ(sector.LeftAngles, D3DXVECTOR2(-0.5f, 0.5f));
    EXPECT_EQ(sector.TopPosition, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(sector.ButtomAngle, 0.25f);
    EXPECT_FLOAT_EQ(sector.TopAngle, 9.0f);          // no "TopAngle": untouched, not -1
    EXPECT_EQ(sector.Right, D3DXVECTOR2(4.0f, 4.0f)); // no "Right": untouched
    EXPECT_EQ(sector.RightAngles, D3DXVECTOR2(0.0f, 0.0f));
    // Either a null element or a null output pointer makes the read fail.
    EXPECT_FALSE(ReadXMLShipSector(nullptr, &sector));
    EXPECT_FALSE(ReadXMLShipSector(El("Sector"), nullptr));
}

TEST_F(XMLReadersTest, NumbersIgnoreTheProcessLocale) {
    // The test saves the current locale first and restores it at the end; EXPECT failures do not
    // return early, so the restore always runs once the locale has been changed.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Tries two locales that use a comma as the decimal mark; if neither is installed, the test
    // skips without changing the locale.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "ru_RU.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale installed";
    EXPECT_FLOAT_EQ(ReadXMLFloat(El("Speed")), 2.5f);
    EXPECT_FLOAT_EQ(ReadXMLColumnBattleDistance(El("Attrs")), 12.5f);
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
