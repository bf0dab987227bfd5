#pragma once
// The forms a settings file is found in: saved by an editor as "UTF-8 with
// BOM" or "Unicode" (UTF-16 with a byte-order mark, some editors adding a
// second one), with the line ends of another system, or with NUL bytes after
// its last line as a crash or a cut power leaves them; and, for contrast, a
// file with a NUL inside its text, which is no text file. Each form is made
// from one text in code page 1251 with "\n" line ends, so a test writes the
// settings once and reads them in every form; a write leaves a file in its
// form without its NUL tail (Bytes with tail = false).
#include <string>
#include <string_view>
#include <vector>

namespace VornaTest {

enum class SettingsEncoding { Cp1251, Utf8, Utf16LE, Utf16BE };

struct SettingsForm {
    const char* name;
    SettingsEncoding encoding;
    int marks;            // byte-order marks at the start
    const char* lineEnd;  // "\n", "\r\n" or "\r"
    size_t nulTail;       // NUL bytes after the last line
    bool nulInside;       // a NUL byte after the first line: no text file
    bool IsText() const { return !nulInside; }
};

inline const std::vector<SettingsForm>& SettingsForms() {
    static const std::vector<SettingsForm> forms = {
        {"UTF-8 with its mark, LF", SettingsEncoding::Utf8, 1, "\n", 0, false},
        {"UTF-8 with its mark, CRLF", SettingsEncoding::Utf8, 1, "\r\n", 0, false},
        {"lone CR line ends", SettingsEncoding::Cp1251, 0, "\r", 0, false},
        {"UTF-16 LE with a second mark", SettingsEncoding::Utf16LE, 2, "\r\n", 0, false},
        {"UTF-16 BE with a second mark", SettingsEncoding::Utf16BE, 2, "\r\n", 0, false},
        {"a NUL tail after LF text", SettingsEncoding::Cp1251, 0, "\n", 5, false},
        // An odd number of zero bytes: the last unit's own zero byte and two
        // and a half units of tail.
        {"a NUL tail in UTF-16", SettingsEncoding::Utf16LE, 1, "\r\n", 5, false},
        {"a NUL inside the text", SettingsEncoding::Cp1251, 0, "\n", 0, true},
    };
    return forms;
}

namespace SettingsFormsDetail {
// Characters of the bytes 0xC0-0xFF of code page 1251 are U+0410-U+044F; the
// tests' texts hold no other bytes above 0x7F.
inline char16_t Unit(unsigned char b) { return b < 0x80 ? char16_t(b) : char16_t(0x0410 + (b - 0xC0)); }
} // namespace SettingsFormsDetail

// The file's bytes for `text` (code page 1251, "\n" line ends, bytes above
// 0x7F only 0xC0-0xFF) in `form`; without the NUL tail when `tail` is false.
inline std::string SettingsBytes(const SettingsForm& form, std::string_view text, bool tail = true) {
    std::string lines;
    for (char c : text) {
        if (c == '\n')
            lines += form.lineEnd;
        else
            lines += c;
    }
    if (form.nulInside) {
        const size_t firstEnd = lines.find(form.lineEnd);
        lines.insert(firstEnd == std::string::npos ? 0 : firstEnd + std::string_view(form.lineEnd).size(), 1, '\0');
    }
    std::string bytes;
    for (int i = 0; i < form.marks; ++i) {
        switch (form.encoding) {
        case SettingsEncoding::Utf8: bytes += "\xEF\xBB\xBF"; break;
        case SettingsEncoding::Utf16LE: bytes += "\xFF\xFE"; break;
        case SettingsEncoding::Utf16BE: bytes += "\xFE\xFF"; break;
        case SettingsEncoding::Cp1251: break;
        }
    }
    for (char c : lines) {
        const char16_t u = SettingsFormsDetail::Unit(static_cast<unsigned char>(c));
        switch (form.encoding) {
        case SettingsEncoding::Cp1251: bytes += c; break;
        case SettingsEncoding::Utf8:
            if (u < 0x80) {
                bytes += static_cast<char>(u);
            } else {
                bytes += static_cast<char>(0xC0 | (u >> 6));
                bytes += static_cast<char>(0x80 | (u & 0x3F));
            }
            break;
        case SettingsEncoding::Utf16LE:
            bytes += static_cast<char>(u & 0xFF);
            bytes += static_cast<char>(u >> 8);
            break;
        case SettingsEncoding::Utf16BE:
            bytes += static_cast<char>(u >> 8);
            bytes += static_cast<char>(u & 0xFF);
            break;
        }
    }
    if (tail) bytes.append(form.nulTail, '\0');
    return bytes;
}

} // namespace VornaTest
