#include "platform/os/CodePage.h"

namespace {

// Characters of the bytes 0x80-0xFF.
constexpr char16_t kHighHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

namespace Platform {

std::string Cp1251ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        AppendUtf8(out, b < 0x80 ? char32_t(b) : char32_t(kHighHalf[b - 0x80]));
    }
    return out;
}

bool CodePointToCp1251(char32_t codePoint, unsigned char& byte) {
    if (codePoint < 0x80) {
        byte = static_cast<unsigned char>(codePoint);
        return true;
    }
    if (codePoint == 0xFFFD) return false;
    // The Russian alphabet's 64 letters lie in order at 0xC0-0xFF.
    if (codePoint >= 0x0410 && codePoint <= 0x044F) {
        byte = static_cast<unsigned char>(0xC0 + (codePoint - 0x0410));
        return true;
    }
    for (int i = 0; i < 128; ++i) {
        if (kHighHalf[i] == codePoint) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

namespace {

// What one UTF-8 sequence was.
enum class Utf8Step {
    Char,   // a character
    NoChar, // no character: a stray or invalid byte, an overlong form, a surrogate, past U+10FFFF
    Cut,    // the start of a character, cut off by the end of the text
};

// Whether a lead byte, with the continuation byte after it when there is
// one (`rest` holds the bytes after the lead), can begin a character: the
// leads of overlong forms (C0, C1) and of values past U+10FFFF (F5-F7) begin
// none, and E0, ED, F0 and F4 only with the second bytes that keep the
// character out of overlong forms, surrogates and values past U+10FFFF.
bool BeginsCharacter(unsigned char lead, std::string_view rest) {
    if (lead < 0xC2 || lead > 0xF4) return false;
    if (rest.empty()) return true;
    const auto second = static_cast<unsigned char>(rest[0]);
    switch (lead) {
    case 0xE0: return second >= 0xA0;
    case 0xED: return second <= 0x9F;
    case 0xF0: return second >= 0x90;
    case 0xF4: return second <= 0x8F;
    default: return true;
    }
}

// The character of the UTF-8 sequence at text[i], and i moved past it; for
// a sequence that is no character, i moved to the byte that broke it, or
// past the one byte that cannot start a sequence (or to the text's end).
Utf8Step NextUtf8(std::string_view text, size_t& i, char32_t& c) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra;
    if (lead < 0x80) { extra = 0; c = lead; }
    else if ((lead & 0xE0) == 0xC0) { extra = 1; c = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; c = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; c = lead & 0x07; }
    else { ++i; return Utf8Step::NoChar; }
    size_t j = i + 1;
    for (int k = 0; k < extra; ++k, ++j) {
        if (j >= text.size()) {
            // Cut off when what stands so far begins a character.
            const bool begun = BeginsCharacter(lead, text.substr(i + 1));
            i = j;
            return begun ? Utf8Step::Cut : Utf8Step::NoChar;
        }
        if ((static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
            i = j;
            return Utf8Step::NoChar;
        }
        c = (c << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
    }
    i = j;
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    const bool character = c >= kMin[extra] && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
    return character ? Utf8Step::Char : Utf8Step::NoChar;
}

// The worse of two.
void Worsen(TextFidelity& fidelity, TextFidelity seen) {
    if (seen > fidelity) fidelity = seen;
}

} // namespace

std::string Utf8ToCp1251(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        char32_t c;
        unsigned char b;
        if (NextUtf8(text, i, c) == Utf8Step::Char && CodePointToCp1251(c, b)) out += static_cast<char>(b);
    }
    return out;
}

TextFidelity Utf8TextToCp1251(std::string_view bytes, std::string& out) {
    out.clear();
    out.reserve(bytes.size());
    TextFidelity fidelity = TextFidelity::Exact;
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t c;
        unsigned char b;
        const Utf8Step step = NextUtf8(bytes, i, c);
        if (step == Utf8Step::Char && CodePointToCp1251(c, b)) {
            out += static_cast<char>(b);
            continue;
        }
        out += '?';
        Worsen(fidelity, step == Utf8Step::Char  ? TextFidelity::Lacking
                         : step == Utf8Step::Cut ? TextFidelity::Cut
                                                 : TextFidelity::Malformed);
    }
    return fidelity;
}

TextFidelity Utf16ToCp1251(std::string_view bytes, bool bigEndian, std::string& out) {
    out.clear();
    out.reserve(bytes.size() / 2 + 1);
    auto unitAt = [&](size_t at) {
        const auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
        return bigEndian ? char32_t(a << 8 | b) : char32_t(b << 8 | a);
    };
    TextFidelity fidelity = TextFidelity::Exact;
    size_t at = 0;
    for (; at + 1 < bytes.size(); at += 2) {
        char32_t c = unitAt(at);
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A high surrogate with its low one is a character beyond the
            // first 65,536, none of which the code page holds; one with no
            // whole unit after it is cut off.
            if (c <= 0xDBFF && at + 3 < bytes.size() && unitAt(at + 2) >= 0xDC00 && unitAt(at + 2) <= 0xDFFF) {
                at += 2;
                Worsen(fidelity, TextFidelity::Lacking);
            } else {
                Worsen(fidelity, c <= 0xDBFF && at + 3 >= bytes.size() ? TextFidelity::Cut : TextFidelity::Malformed);
            }
            out += '?';
            continue;
        }
        unsigned char b;
        if (CodePointToCp1251(c, b)) {
            out += static_cast<char>(b);
        } else {
            out += '?';
            Worsen(fidelity, TextFidelity::Lacking);
        }
    }
    if (at < bytes.size()) {
        out += '?';
        Worsen(fidelity, TextFidelity::Cut);
    }
    return fidelity;
}

std::string Cp1251ToUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        const char16_t c = b < 0x80 ? char16_t(b) : kHighHalf[b - 0x80];
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

} // namespace Platform
