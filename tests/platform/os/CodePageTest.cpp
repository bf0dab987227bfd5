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

using Platform::TextFidelity;

// UTF-16 in both byte orders: what the code page holds comes through;
// everything else is one '?' and says what kept the text from coming through
// whole, the worst when there are several: a character the code page lacks
// (a surrogate pair among them), an end inside a character (a last odd byte,
// a last high surrogate), an unpaired surrogate.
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
        const char* oddByte; // a last byte after the units, or null
        std::string cp1251;
        TextFidelity fidelity;
    } cases[] = {
        {u"Width=1024\r\n", nullptr, "Width=1024\r\n", TextFidelity::Exact},
        {u"\u041F\u0440\u0438\u0432\u0435\u0442 \u0401\u20AC", nullptr, "\xCF\xF0\xE8\xE2\xE5\xF2 \xA8\x88",
         TextFidelity::Exact},
        {u"a\u4E2Db", nullptr, "a?b", TextFidelity::Lacking},
        {u"a\xD83D\xDE00" u"b", nullptr, "a?b", TextFidelity::Lacking}, // a pair of surrogates, one character
        {u"ab", "c", "ab?", TextFidelity::Cut},                          // a last odd byte
        {u"a\xD83D", nullptr, "a?", TextFidelity::Cut},                  // a high surrogate cut off
        {u"a\xD83D", "\x3D", "a??", TextFidelity::Cut},                  // and half of its low one
        {u"\u4E2D", "c", "??", TextFidelity::Cut},
        {u"a\xDE00\xD83D" u"b", nullptr, "a??b", TextFidelity::Malformed}, // each unpaired
        {u"a\xD83D" u"b", nullptr, "a?b", TextFidelity::Malformed},        // a high one before a character
        {u"\u4E2D\xDE00", "c", "???", TextFidelity::Malformed},
    };
    for (const bool bigEndian : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.cp1251 + (bigEndian ? " BE" : " LE"));
            std::string out = "old";
            const std::string bytes = units(c.utf16, bigEndian) + (c.oddByte ? c.oddByte : "");
            EXPECT_EQ(Platform::Utf16ToCp1251(bytes, bigEndian, out), c.fidelity);
            EXPECT_EQ(out, c.cp1251);
            if (c.fidelity == TextFidelity::Exact) {
                EXPECT_EQ(Platform::Cp1251ToUtf16(c.cp1251, bigEndian), bytes);
            }
        }
        // Every byte survives the round trip except the one without a character.
        std::string out;
        for (int b = 1; b < 256; ++b) {
            const std::string s(1, static_cast<char>(b));
            EXPECT_EQ(Platform::Utf16ToCp1251(Platform::Cp1251ToUtf16(s, bigEndian), bigEndian, out),
                      b != 0x98 ? TextFidelity::Exact : TextFidelity::Lacking)
                << b;
            EXPECT_EQ(out, b == 0x98 ? "?" : s) << b;
        }
    }
}

// A UTF-8 file's text: what the code page holds comes through; a character
// it lacks, and each sequence that is no character, is one '?'. The result
// says what kept the text from coming through whole, the worst when there
// are several: a character the code page lacks; an end inside a character,
// only where the last bytes begin one; bytes that are no UTF-8 (a sequence
// cut short before the end, stray bytes, an overlong form, a surrogate, a
// value past U+10FFFF, or a start of one of these cut off by the end). An
// exact one comes back byte for byte.
TEST(CodePage, ConvertsAUtf8FilesTextSayingWhatKeptItFromComingThroughWhole) {
    struct Case {
        std::string utf8;
        std::string cp1251;
        TextFidelity fidelity;
    } cases[] = {
        {"Width=1024\r\n", "Width=1024\r\n", TextFidelity::Exact},
        {"\xD0\x9F\xD1\x80\xD0\xB8 \xD0\x81\xE2\x82\xAC", "\xCF\xF0\xE8 \xA8\x88", TextFidelity::Exact}, // "При Ё€"
        {"a\xE4\xB8\xAD" "b", "a?b", TextFidelity::Lacking},                                    // a CJK character
        {"a\xF0\x9F\x98\x80" "b", "a?b", TextFidelity::Lacking},                               // an emoji
        {"a\xD0", "a?", TextFidelity::Cut},                                                     // cut at the end
        {"a\xE2\x82", "a?", TextFidelity::Cut},
        {"a\xF0\x9F\x98", "a?", TextFidelity::Cut},
        {"\xE4\xB8\xAD\xD0", "??", TextFidelity::Cut}, // lacking, then cut
        {"a\xD0" "b", "a?b", TextFidelity::Malformed},    // cut short before the end
        {"a\x80\xBF" "b", "a??b", TextFidelity::Malformed}, // stray continuations
        {"a\xFF\xFE" "b", "a??b", TextFidelity::Malformed}, // bytes no UTF-8 holds
        {"\xC0\xAF", "?", TextFidelity::Malformed},         // overlong '/'
        {"\xE0\x80\xAF", "?", TextFidelity::Malformed},     // overlong '/' in three bytes
        {"\xED\xA0\x80", "?", TextFidelity::Malformed},     // a surrogate
        {"\xF4\x90\x80\x80", "?", TextFidelity::Malformed}, // past U+10FFFF
        // Cut off by the end, but no character begins so.
        {"a\xC1", "a?", TextFidelity::Malformed},
        {"a\xE0\x80", "a?", TextFidelity::Malformed},
        {"a\xED\xA0", "a?", TextFidelity::Malformed},
        {"a\xF4\x90", "a?", TextFidelity::Malformed},
        {"a\xF5\x80", "a?", TextFidelity::Malformed},
        {"\xC0\xAF\xD0", "??", TextFidelity::Malformed}, // no UTF-8, then cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp1251);
        std::string out = "old";
        EXPECT_EQ(Platform::Utf8TextToCp1251(c.utf8, out), c.fidelity);
        EXPECT_EQ(out, c.cp1251);
        if (c.fidelity == TextFidelity::Exact) {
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
