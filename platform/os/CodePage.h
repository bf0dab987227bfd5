#pragma once
// Code page 1251, the single-byte code page of the system's texts (log lines,
// language files, typed characters). SDL speaks UTF-8; these convert at that
// boundary only. Bytes below 0x80 are ASCII in both.
#include <string>
#include <string_view>

namespace Platform {

// Each byte becomes its character in UTF-8; the one byte without a character
// (0x98) becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view text);

// Each character of the code page becomes its byte; characters outside the
// code page and malformed UTF-8 sequences are dropped.
std::string Utf8ToCp1251(std::string_view text);

// How a file's text came through into the code page, from best to worst: a
// text with faults of several kinds gives the worst.
enum class TextFidelity {
    Exact,     // every character had its byte
    Lacking,   // a character the code page lacks
    Cut,       // the text ends inside a character: the start of one, cut off
    Malformed, // a sequence that is no character of its encoding
};

// UTF-8 text without its byte-order mark (a file's) as code page 1251 text
// in `out`: a character the code page lacks and a sequence that is no
// character (cut short, overlong, an encoded surrogate, beyond U+10FFFF, a
// stray byte) each become '?'. Exact text comes back byte for byte from
// Cp1251ToUtf8. Cut only when the last bytes begin a character that the end
// of the text cuts off; bytes that can begin none are Malformed.
TextFidelity Utf8TextToCp1251(std::string_view bytes, std::string& out);

// The byte of one character; false when the code page lacks it.
bool CodePointToCp1251(char32_t codePoint, unsigned char& byte);

// UTF-16 text without its byte-order mark, little- or big-endian, as code
// page 1251 text in `out`. A character the code page lacks (a pair of
// surrogates is one character, Lacking), an unpaired surrogate (Malformed),
// and a last odd byte or a last high surrogate (Cut) each become '?'.
TextFidelity Utf16ToCp1251(std::string_view bytes, bool bigEndian, std::string& out);

// Code page 1251 text as UTF-16 without a byte-order mark; 0x98, the byte
// without a character, becomes U+FFFD.
std::string Cp1251ToUtf16(std::string_view text, bool bigEndian);

} // namespace Platform
