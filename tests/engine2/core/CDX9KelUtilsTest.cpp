/*
 * Checks the CDX9KelUtils helpers and the XML value readers against fixed inputs. The helpers
 * covered are file-name and path splitting under the program folder, bounded string comparison,
 * percent rectangles, the quadratic solver, random values, date text and matrix translation. Tests
 * that need time or randomness install a Platform::ManualClock or Platform::SequenceRandom first
 * and clear it with nullptr at the end, so later tests see the default sources again. The gate
 * tests flush messages and reset input state before creating CDX9KelUtils, then hold Space and
 * advance the clock by hand. The heap-check test opens the shared log with a fixed time text so
 * the file can be compared whole.
 */
#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/XMLValues.h"

#include "TestFolder.h"
#include "platform/os/Clock.h"
#include "platform/os/Crt.h"
#include "platform/os/Paths.h"

#include <cmath>
#include <cstring>
#include "common/PlatformPress.h"
#include <gtest/gtest.h>
#include <limits>

using namespace Vorna2;

// Each row gives the stem before the last dot and the extension after it; "archive.tar.gz" splits
// at its last dot into "archive.tar" and "gz".
TEST(Engine2Utils, FileNameHelpers) {
    struct Case {
        const char* name;
        const char* stem;
        const char* extension;
        bool hasExtension;
    } cases[] = {{"archive.tar.gz", "archive.tar", "gz", true},
                 {"noext", "", "", false},
                 {".hidden", "", "hidden", true},
                 {"trailing.", "trailing", "", true}};
    // The same out string serves both calls, so each call must overwrite it rather than append.
    // GetFileNameWithoutExtension returns true even for "noext", whose stem comes back empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_TRUE(CDX9KelUtils::GetFileNameWithoutExtension(out, c.name));
        EXPECT_EQ(out, c.stem);
        EXPECT_EQ(CDX9KelUtils::GetFileExtension(out, c.name), c.hasExtension);
        EXPECT_EQ(out, c.extension);
    }
    // An extension kPathSize characters long comes back cut to exactly kMaxPathBytes characters
    // rather than growing without bound.
    const std::string longName(CDX9KelUtils::kPathSize, 'a');
    std::string out;
    CDX9KelUtils::GetFileExtension(out, ("x." + longName).c_str());
    EXPECT_EQ(out.size(), Platform::kMaxPathBytes);
}

// Comparison is case-sensitive and needs equal length, so "Ship" differs from both "ship" and
// "Ships". A null argument gives false, while two empty strings are equal.
TEST(Engine2Utils, IdenticalStringIsExactAndBounded) {
    EXPECT_TRUE(CDX9KelUtils::GetIdenticalString("Ship", "Ship"));
    EXPECT_FALSE(CDX9KelUtils::GetIdenticalString("Ship", "ship"));
    EXPECT_FALSE(CDX9KelUtils::GetIdenticalString("Ship", "Ships"));
    EXPECT_FALSE(CDX9KelUtils::GetIdenticalString(nullptr, "a"));
    EXPECT_TRUE(CDX9KelUtils::GetIdenticalString("", ""));
    // Only the first 260 characters count.
    const std::string a = std::string(260, 'x') + "a", b = std::string(260, 'x') + "b";
    EXPECT_TRUE(CDX9KelUtils::GetIdenticalString(a.c_str(), b.c_str()));

    // ReplaceUnderscores writes into the buffer, so it needs a writable array rather than a string
    // literal.
    char text[] = "Fleet_of_the_North";
    EXPECT_TRUE(CDX9KelUtils::ReplaceUnderscores(text));
    EXPECT_STREQ(text, "Fleet of the North");
}

TEST(Engine2Utils, PathsUnderTheProgramFolder) {
    std::string path;
    // The relative path is appended to ProgramFolder() as given. A leading backslash, as in
    // "\\engine.ini", is kept, not merged with the folder's own separator.
    ASSERT_TRUE(CDX9KelUtils::GetExeFolderPath(path, "UI\\Default.cur"));
    EXPECT_EQ(path, Platform::ProgramFolder() + "UI\\Default.cur");
    ASSERT_TRUE(CDX9KelUtils::GetExeFolderPath(path, "\\engine.ini"));
    EXPECT_EQ(path, Platform::ProgramFolder() + "\\engine.ini");

    // A path up to the system's limit is kept whole, however deep the
    // program folder; beyond it, it is cut to that limit, which the file
    // layer refuses, and so are the lines that quote it.
    const std::string rest(Platform::kMaxPathBytes - Platform::ProgramFolder().size(), 'r');
    ASSERT_TRUE(CDX9KelUtils::GetExeFolderPath(path, rest.c_str()));
    EXPECT_EQ(path, Platform::ProgramFolder() + rest);
    // Three characters past the limit are dropped, so the result equals the previous path. CutPath
    // applied to that path plus "xyz" cuts to the same limit.
    ASSERT_TRUE(CDX9KelUtils::GetExeFolderPath(path, (rest + "xyz").c_str()));
    EXPECT_EQ(path, Platform::ProgramFolder() + rest);
    EXPECT_EQ(CDX9KelUtils::CutPath(path + "xyz"), path);

    // The folder part keeps its trailing backslash, and the file part is the name alone.
    std::string full, folder, file;
    ASSERT_TRUE(CDX9KelUtils::SplitExeFolderPath("Models\\Units\\ship.x", &full, &folder, &file));
    EXPECT_EQ(full, Platform::ProgramFolder() + "Models\\Units\\ship.x");
    EXPECT_EQ(folder, Platform::ProgramFolder() + "Models\\Units\\");
    EXPECT_EQ(file, "ship.x");
    // A null path returns false and empties full, which held the previous result. The folder and
    // file pointers may be null when those parts are not wanted.
    EXPECT_FALSE(CDX9KelUtils::SplitExeFolderPath(nullptr, &full, nullptr, nullptr));
    EXPECT_EQ(full, "");
}

// Arguments are left, top, right and bottom percents of the parent. On 800 x 600, 10% of 800 gives
// 80, 20% of 600 gives 120, 60% gives 480 and 70% gives 420.
TEST(Engine2Utils, RectanglesFromPercents) {
    const RECT parent{0, 0, 800, 600};
    RECT r = CDX9KelUtils::GetRectFromIntPercents(parent, 10, 20, 60, 70);
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.right, 480);
    EXPECT_EQ(r.bottom, 420);
    // Spans outside 0..100 give the zero rectangle; only spans are checked.
    // A span that is not a number lies in no range either.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The span is right minus left and bottom minus top. In {-50, 0, 50, 100} the span is 100, so
    // a rectangle reaching left of the parent passes. In {60, 0, 10, 50} the span is negative, so
    // that row gives zero.
    struct Case {
        float l, t, r, b;
        bool zero;
    } cases[] = {{60, 0, 10, 50, true},   {0, 0, 101, 50, true},    {0, 50, 10, 40, true},
                 {-50, 0, 50, 100, false}, {0, 0, 100, 100, false}, {nan, 0, 50, 50, true},
                 {0, 0, 50, nan, true},    {inf, 0, inf, 50, true}, {0, -inf, 50, inf, true}};
    for (const Case& c : cases) {
        r = CDX9KelUtils::GetRectFromIntPercents(parent, c.l, c.t, c.r, c.b);
        const bool zero = r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
        EXPECT_EQ(zero, c.zero) << c.l << " " << c.t << " " << c.r << " " << c.b;
        // The float version must agree with the int version on every row; here the parent starts
        // at (80, 120) instead of the origin.
        const FRECT f = CDX9KelUtils::GetRectFromPercents(FRECT{80, 120, 480, 420}, c.l, c.t, c.r, c.b);
        EXPECT_EQ(f.left == 0 && f.top == 0 && f.right == 0 && f.bottom == 0, c.zero)
            << c.l << " " << c.t << " " << c.r << " " << c.b;
    }
    // Truncation toward zero, offset by the parent's corner.
    const FRECT f = CDX9KelUtils::GetRectFromPercents(FRECT{10, 10, 113, 20}, 33.3f, 0, 66.6f, 100);
    // The parent width is 113 - 10 = 103. 33.3% of it is 34.299, kept as 34, and 66.6% is 68.598,
    // kept as 68. Bottom at 100% of height 10 lands on 20.
    EXPECT_EQ(f.left, 10 + 34.0f);
    EXPECT_EQ(f.right, 10 + 68.0f);
    EXPECT_EQ(f.bottom, 20.0f);
}

TEST(Engine2Utils, QuadraticEquation) {
    float x1 = 0, x2 = 0;
    // For x² - 3x + 2 the larger root 2 goes in x1 and the smaller root 1 in x2.
    CDX9KelUtils::SolveQuadraticEquation(1, -3, 2, &x1, &x2);
    EXPECT_FLOAT_EQ(x1, 2.0f);
    EXPECT_FLOAT_EQ(x2, 1.0f);
    // x² + 1 has discriminant -4, so there is no real root. The results are then the fixed pair
    // 0.999 and 999, checked exactly.
    CDX9KelUtils::SolveQuadraticEquation(1, 0, 1, &x1, &x2);
    EXPECT_EQ(x1, 0.999f);
    EXPECT_EQ(x2, 999.0f);
    // A line: the root of b x + c = 0 in both results.
    CDX9KelUtils::SolveQuadraticEquation(0, 2, -8, &x1, &x2);
    EXPECT_FLOAT_EQ(x1, 4.0f);
    EXPECT_FLOAT_EQ(x2, 4.0f);
    // No equation at all: no root, and no division by zero.
    CDX9KelUtils::SolveQuadraticEquation(0, 0, 0, &x1, &x2);
    EXPECT_EQ(x1, 0.999f);
    EXPECT_EQ(x2, 999.0f);
}

TEST(Engine2Utils, IntervalGateOnTheClock) {
    // The start lies 296 ms below the 32-bit top, so the clock wraps during the 500 ms step.
    Platform::ManualClock clock(4294967000u); // wraps during the test
    Platform::SetClock(&clock);
    // Queued messages and key state from earlier tests are cleared first, since the gate reads
    // whether Space is held.
    Platform::FlushMessages();
    Platform::ResetInputState();
    CDX9KelUtils utils;
    // A key held on: through at once; the first call more than 100 ms
    // after frees the gate, the next goes through.
    VornaTest::PlatformKey(DIK_SPACE, true);
    std::vector<bool> seen;
    // Frames come every 10 ms. Frame 0 at 0 ms goes through, and frame 11 at 110 ms is the first
    // call over 100 ms, which frees the gate and returns false. Frame 12 at 120 ms goes through.
    for (int frame = 0; frame < 14; ++frame) {
        seen.push_back(utils.IsTimePassed(100));
        clock.Advance(10);
    }
    std::vector<bool> expected(14, false);
    expected[0] = expected[12] = true;
    EXPECT_EQ(seen, expected);
    // Let go: asked on, nothing goes through.
    VornaTest::PlatformKey(DIK_SPACE, false);
    // Even 500 ms later the gate stays shut once Space is released.
    clock.Advance(500);
    EXPECT_FALSE(utils.IsTimePassed(100));
    Platform::SetClock(nullptr);
}

TEST(Engine2Utils, SecondGateIsIndependent) {
    Platform::ManualClock clock;
    Platform::SetClock(&clock);
    Platform::FlushMessages();
    Platform::ResetInputState();
    CDX9KelUtils utils;
    VornaTest::PlatformKey(DIK_SPACE, true);
    // IsTimePassed2 goes through at the same instant IsTimePassed already has, so it keeps its own
    // time. The first gate is shut on its second call because the clock never moves.
    EXPECT_TRUE(utils.IsTimePassed(50));
    EXPECT_TRUE(utils.IsTimePassed2(50));
    EXPECT_FALSE(utils.IsTimePassed(50));
    VornaTest::PlatformKey(DIK_SPACE, false);
    Platform::SetClock(nullptr);
}

TEST(Engine2Utils, RandomValuesFromTheSecureSource) {
    // The source hands out these four values in order, and GetRandomInt(n) yields the value modulo
    // n; 7 % 5 gives 2.
    Platform::SequenceRandom source({0u, 0xFFFFFFFFu, 7u, 0x80000000u});
    Platform::SetRandomSource(&source);
    EXPECT_EQ(CDX9KelUtils::GetRandomInt(100), 0);
    EXPECT_EQ(CDX9KelUtils::GetRandomInt(100), static_cast<int>(0xFFFFFFFFu % 100u));
    EXPECT_EQ(CDX9KelUtils::GetRandomInt(5), 2);
    // n <= 0 draws nothing and gives 0 instead of dividing by zero.
    EXPECT_EQ(CDX9KelUtils::GetRandomInt(0), 0);
    EXPECT_EQ(CDX9KelUtils::GetRandomInt(-3), 0);
    // This gets 0x80000000 % 1000 only because the calls with 0 and -3 consumed no value.
    EXPECT_EQ(CDX9KelUtils::GetRandomInt(1000), static_cast<int>(0x80000000u % 1000u));

    // The two draws give the low end exactly and a value just below the high end, so the range
    // includes 2 and excludes 4.
    EXPECT_EQ(CDX9KelUtils::GetRandomFloat(2.0f, 4.0f), 2.0f);
    const float top = CDX9KelUtils::GetRandomFloat(2.0f, 4.0f);
    EXPECT_LT(top, 4.0f);
    EXPECT_GT(top, 3.99f);
    Platform::SetRandomSource(nullptr);

    // With the sequence source removed, vectors come from the default source; each must have
    // length 1 within 1e-5.
    for (int i = 0; i < 50; ++i) {
        const D3DXVECTOR3 v = CDX9KelUtils::GetRandomUnitVector();
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, 1e-5f);
    }
}

TEST(Engine2Utils, DateTimeTextHasCtimeFormWithZeroPaddedDay) {
    Platform::ManualClock clock(1000000u, 1765267247); // early December 2025
    Platform::SetClock(&clock);
    char buffer[26];
    // The result has ctime's 24-character layout with no trailing newline. The day is written as
    // "09", not ctime's space-padded " 9".
    CDX9KelUtils::GetDateTimeString(buffer);
    Platform::SetClock(nullptr);
    EXPECT_EQ(std::strlen(buffer), 24u);
    EXPECT_EQ(std::string(buffer).substr(4, 7), "Dec 09 ");
    EXPECT_EQ(std::string(buffer).substr(20), "2025");
}

TEST(Engine2Utils, TranslateMatrixMultipliesOnTheRight) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 2.0f, 2.0f, 2.0f);
    const D3DXVECTOR3 v(1.0f, 2.0f, 3.0f);
    // The translation row gets v unscaled while the diagonal keeps its scale of 2, so the move is
    // applied after the scaling.
    TranslateMatrix(&v, &m);
    // Scale first, then move: the translation row is not scaled.
    EXPECT_FLOAT_EQ(m._41, 1.0f);
    EXPECT_FLOAT_EQ(m._42, 2.0f);
    EXPECT_FLOAT_EQ(m._43, 3.0f);
    EXPECT_FLOAT_EQ(m._11, 2.0f);
    // A null vector or a null matrix leaves the matrix as it was.
    TranslateMatrix(nullptr, &m);
    TranslateMatrix(&v, nullptr);
    EXPECT_FLOAT_EQ(m._41, 1.0f);
}

namespace {
// Returns the document's root element, or null when the text parses to none; callers assert it
// before use.
TiXmlElement* Parse(TiXmlDocument& doc, const char* text) {
    doc.Parse(text);
    return doc.RootElement();
}
} // namespace

TEST(Engine2XmlValues, ScalarsAndMissingValues) {
    TiXmlDocument doc;
    TiXmlElement* root = Parse(doc, "<r><i>42</i><f>0.5</f><e/><n><child/></n><bad>x1</bad></r>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ReadXMLInt(root->FirstChildElement("i")), 42);
    EXPECT_FLOAT_EQ(ReadXMLFloat(root->FirstChildElement("f")), 0.5f);
    // An empty element and a missing one (null) both read as -1. This keeps them apart from text
    // that reads as 0.
    EXPECT_EQ(ReadXMLInt(root->FirstChildElement("e")), -1);
    EXPECT_FLOAT_EQ(ReadXMLFloat(root->FirstChildElement("e")), -1.0f);
    EXPECT_EQ(ReadXMLInt(root->FirstChildElement("missing")), -1);
    // An element as the first child: its name is the value, which reads as 0.
    EXPECT_EQ(ReadXMLInt(root->FirstChildElement("n")), 0);
    // "x1" starts with a non-digit, so it reads as 0 rather than -1.
    EXPECT_EQ(ReadXMLInt(root->FirstChildElement("bad")), 0);
}

TEST(Engine2XmlValues, ColourRectangleVectorAttributes) {
    TiXmlDocument doc;
    TiXmlElement* root = Parse(doc,
                               "<r flag='3' off='0' num='-7'>"
                               "<c><a>255</a><r>16</r><g>32</g><b>48</b></c>"
                               "<c2><a>255</a><r>16</r><b>48</b></c2>"
                               "<c3><a>511</a><r>272</r><g>-1</g><b>48</b></c3>"
                               "<rc><t>1</t><l>2</l><b>3</b><r>4</r></rc><rc2><t>1</t><l>2</l><b>3</b></rc2>"
                               "<v><x>1</x><z>3</z></v><v2><x>1</x><y>2</y><z>3</z></v2></r>");
    ASSERT_NE(root, nullptr);
    // Children a, r, g and b pack into 0xAARRGGBB: 255, 16, 32 and 48 become FF, 10, 20 and 30.
    EXPECT_EQ(ReadXMLColor(root->FirstChildElement("c")), 0xFF102030u);
    // With g missing the whole colour is 0, not a colour with a zero green.
    EXPECT_EQ(ReadXMLColor(root->FirstChildElement("c2")), 0u);
    // Each channel keeps its low byte: 511 (0x1FF) gives FF, 272 (0x110) gives 10 and -1 gives FF.
    EXPECT_EQ(ReadXMLColor(root->FirstChildElement("c3")), 0xFF10FF30u);

    const FRECT rc = ReadXMLRect(root->FirstChildElement("rc"));
    EXPECT_EQ(rc.top, 1.0f);
    EXPECT_EQ(rc.left, 2.0f);
    EXPECT_EQ(rc.bottom, 3.0f);
    EXPECT_EQ(rc.right, 4.0f);
    const FRECT rc2 = ReadXMLRect(root->FirstChildElement("rc2"));
    // All parts read here are non-negative, so a zero sum shows every field is 0 when r is
    // missing.
    EXPECT_EQ(rc2.top + rc2.left + rc2.bottom + rc2.right, 0.0f);

    // Reading stops at the first missing child: z stays 0 although present.
    const D3DXVECTOR3 v = ReadXMLVector3(root->FirstChildElement("v"));
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    const D3DXVECTOR3 v2 = ReadXMLVector3(root->FirstChildElement("v2"));
    EXPECT_EQ(v2.z, 3.0f);
    // A null element gives the zero vector.
    EXPECT_EQ(ReadXMLVector3(nullptr).x, 0.0f);

    // Any non-zero attribute value is true. A missing attribute or a null name gives false.
    EXPECT_TRUE(ReadXMLAttributeBool(root, "flag"));
    EXPECT_FALSE(ReadXMLAttributeBool(root, "off"));
    EXPECT_FALSE(ReadXMLAttributeBool(root, "missing"));
    EXPECT_FALSE(ReadXMLAttributeBool(root, nullptr));
    EXPECT_EQ(ReadXMLAttributeInt(root, "num"), -7);
    EXPECT_EQ(ReadXMLAttributeInt(root, "missing"), 0);
    // The node passed is the text inside <a>, not an element, and it reads as 0 like a missing
    // attribute.
    EXPECT_EQ(ReadXMLAttributeInt(root->FirstChild("c")->FirstChild("a")->FirstChild(), "x"), 0);
}

// The log is opened with time text "T" so the file reads exactly "T Begin" and the verdict line.
// It is reset afterwards so no later test writes into this file.
TEST(Engine2Utils, HeapCheckLogsItsVerdict) {
    const std::string path = (VornaTest::FreshFolder() / "VornaLog.log").string();
    g_Log.Reset();
    g_Log.SetTimeTextSource([] { return std::string("T"); });
    g_Log.SetCopyStream(nullptr);
    g_Log.Open(path);
    EXPECT_TRUE(CDX9KelUtils::CheckMemory());
    EXPECT_EQ(VornaTest::ReadText(path), "T Begin\nCDX9KelUtils::CheckMemory : heap is fine ____ \n");
    g_Log.Reset();
}
