#include "platform/os/CodePage.h"
#include "platform/os/MessageBox.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(CodePage, ConvertsBothWays) {
    struct Case {
        std::string cp1251;
        std::string utf8;
    } cases[] = {
        {"Ship 1", "Ship 1"},
        {"\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"}, // "Привет"
        {"\xA8\xB8", "\xD0\x81\xD1\x91"},                                                 // Ё ё
        {"\x88\xB9\x96", "\xE2\x82\xAC\xE2\x84\x96\xE2\x80\x93"},                         // € № –
        {"\xD1", "\xD0\xA1"},                                                             // С
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Platform::Cp1251ToUtf8(c.cp1251), c.utf8);
        EXPECT_EQ(Platform::Utf8ToCp1251(c.utf8), c.cp1251);
    }
    // Every byte survives the round trip except the one without a character.
    for (int b = 1; b < 256; ++b) {
        const std::string s(1, static_cast<char>(b));
        if (b == 0x98)
            EXPECT_EQ(Platform::Cp1251ToUtf8(s), "\xEF\xBF\xBD");
        else
            EXPECT_EQ(Platform::Utf8ToCp1251(Platform::Cp1251ToUtf8(s)), s) << b;
    }
}

TEST(CodePage, DropsWhatTheCodePageLacksAndBrokenSequences) {
    EXPECT_EQ(Platform::Utf8ToCp1251("a\xE4\xB8\xAD" "b"), "ab");       // a CJK character
    EXPECT_EQ(Platform::Utf8ToCp1251("a\xF0\x9F\x98\x80" "b"), "ab");   // an emoji
    EXPECT_EQ(Platform::Utf8ToCp1251("a\xD0" "b"), "ab");               // cut sequence
    EXPECT_EQ(Platform::Utf8ToCp1251("a\x80\xBF" "b"), "ab");           // stray continuations
    EXPECT_EQ(Platform::Utf8ToCp1251("\xC0\xAF"), "");                  // overlong '/'
    EXPECT_EQ(Platform::Utf8ToCp1251("\xD0"), "");                      // cut at the end
    unsigned char byte = 0;
    EXPECT_TRUE(Platform::CodePointToCp1251(U'\u044F', byte));
    EXPECT_EQ(byte, 0xFF);
    EXPECT_FALSE(Platform::CodePointToCp1251(U'\u00E9', byte));
}

// UTF-16 in both byte orders: what the code page holds comes through,
// everything else (a character it lacks, a surrogate pair, a lone surrogate,
// a last odd byte) is one '?' and makes the conversion inexact.
TEST(CodePage, ConvertsUtf16InBothByteOrders) {
    auto units = [](std::u16string text, bool bigEndian) {
        std::string bytes;
        for (char16_t c : text) {
            const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        return bytes;
    };
    struct Case {
        std::u16string utf16;
        std::string cp1251;
        bool exact;
    } cases[] = {
        {u"Width=1024\r\n", "Width=1024\r\n", true},
        {u"\u041F\u0440\u0438\u0432\u0435\u0442 \u0401\u20AC", "\xCF\xF0\xE8\xE2\xE5\xF2 \xA8\x88", true},
        {u"a\u4E2Db", "a?b", false},
        {u"a\xD83D\xDE00" u"b", "a?b", false},   // a pair of surrogates, one character
        {u"a\xDE00\xD83D" u"b", "a??b", false},  // each unpaired
        {u"a\xD83D", "a?", false},
    };
    for (const bool bigEndian : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.cp1251 + (bigEndian ? " BE" : " LE"));
            std::string out = "old";
            EXPECT_EQ(Platform::Utf16ToCp1251(units(c.utf16, bigEndian), bigEndian, out), c.exact);
            EXPECT_EQ(out, c.cp1251);
            if (c.exact) EXPECT_EQ(Platform::Cp1251ToUtf16(c.cp1251, bigEndian), units(c.utf16, bigEndian));
        }
        std::string out;
        EXPECT_FALSE(Platform::Utf16ToCp1251(units(u"ab", bigEndian) + "c", bigEndian, out));
        EXPECT_EQ(out, "ab?");
        // Every byte survives the round trip except the one without a character.
        for (int b = 1; b < 256; ++b) {
            const std::string s(1, static_cast<char>(b));
            EXPECT_EQ(Platform::Utf16ToCp1251(Platform::Cp1251ToUtf16(s, bigEndian), bigEndian, out), b != 0x98) << b;
            EXPECT_EQ(out, b == 0x98 ? "?" : s) << b;
        }
    }
}

// A UTF-8 file's text: what the code page holds comes through; a character
// it lacks, and each sequence that is no character, is one '?' and makes the
// conversion inexact. An exact one comes back byte for byte.
TEST(CodePage, ConvertsAUtf8FilesTextMarkingWhatTheCodePageLacks) {
    struct Case {
        std::string utf8;
        std::string cp1251;
        bool exact;
    } cases[] = {
        {"Width=1024\r\n", "Width=1024\r\n", true},
        {"\xD0\x9F\xD1\x80\xD0\xB8 \xD0\x81\xE2\x82\xAC", "\xCF\xF0\xE8 \xA8\x88", true}, // "При Ё€"
        {"a\xE4\xB8\xAD" "b", "a?b", false},                                              // a CJK character
        {"a\xF0\x9F\x98\x80" "b", "a?b", false},                                         // an emoji
        {"a\xD0" "b", "a?b", false},                                                      // cut sequence
        {"a\x80\xBF" "b", "a??b", false},                                                 // stray continuations
        {"\xC0\xAF", "?", false},                                                          // overlong '/'
        {"\xED\xA0\x80", "?", false},                                                     // a surrogate
        {"a\xD0", "a?", false},                                                            // cut at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp1251);
        std::string out = "old";
        EXPECT_EQ(Platform::Utf8TextToCp1251(c.utf8, out), c.exact);
        EXPECT_EQ(out, c.cp1251);
        if (c.exact) {
            EXPECT_EQ(Platform::Cp1251ToUtf8(out), c.utf8);
        }
    }
}

TEST(MessageBox, HeadlessWritesToStandardErrorAndReturnsAtOnce) {
    setenv("VORNA_HEADLESS", "1", 1);
    EXPECT_TRUE(Platform::IsHeadless());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "\xCE\xF8\xE8\xE1\xEA\xE0 font", "Vorna", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Vorna: \xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0 font\n");
    unsetenv("VORNA_HEADLESS");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const std::string saved = driver ? driver : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_TRUE(Platform::IsHeadless());
    if (driver) setenv("SDL_VIDEODRIVER", saved.c_str(), 1); else unsetenv("SDL_VIDEODRIVER");
}

} // namespace
