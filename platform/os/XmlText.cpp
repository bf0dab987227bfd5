#include "platform/os/XmlText.h"

#include <cctype>
#include <cstring>

namespace Platform {

namespace {

constexpr size_t kStop = std::string::npos;

// The parser's own character classes, with the same library calls so the
// locale answers alike: every byte from 127 up counts as a letter.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r'; }
bool IsAlpha(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 127 ? std::isalpha(u) != 0 : true;
}
bool IsAlphaNum(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 127 ? std::isalnum(u) != 0 : true;
}
bool IsNameStart(char c) { return IsAlpha(c) || c == '_'; }
bool IsNameChar(char c) { return IsAlphaNum(c) || c == '_' || c == '-' || c == '.' || c == ':'; }

// Walks the text as the parser does. Each Skip... function takes the position
// where a construct starts and gives the position after it, or kStop where the
// parser stops (an error, or the end of the text inside the construct).
class Scanner {
public:
    explicit Scanner(const std::string& text) : m_t(text.c_str()), m_n(std::strlen(text.c_str())) {}

    // The deepest nesting of opened elements, or with `countEmpty` of any
    // element (an empty element one level below those around it).
    int Depth(int cap, bool countEmpty) const {
        int depth = 0, deepest = 0;
        size_t i = SkipSpace(0);
        while (i < m_n) {
            if (m_t[i] != '<') {
                // Text outside the root ends the document for the parser.
                if (depth == 0) break;
                i = SkipText(i);
            } else if (At(i, "</")) {
                // Inside an element its end tag, at the top an unknown node;
                // either ends at the first '>'. A mismatched end tag stops
                // the parser, so counting on is harmless.
                if (depth > 0) --depth;
                i = SkipTo(i + 2, ">");
            } else if (AtNoCase(i, "<?xml")) {
                i = SkipDeclaration(i + 5);
            } else if (At(i, "<!--")) {
                i = SkipTo(i + 4, "-->");
            } else if (At(i, "<![CDATA[")) {
                i = SkipTo(i + 9, "]]>");
            } else if (i + 1 < m_n && m_t[i + 1] != '!' && IsNameStart(m_t[i + 1])) {
                bool opens = false;
                i = SkipStartTag(i + 1, opens);
                if (opens) ++depth;
                const int reached = opens || !countEmpty ? depth : depth + 1;
                if (reached > deepest) {
                    deepest = reached;
                    if (deepest > cap) return cap + 1;
                }
            } else {
                // "<?", other "<!" nodes and anything else after '<': an
                // unknown node that ends at the first '>', quotes or not.
                i = SkipTo(i + 1, ">");
            }
            if (i == kStop) break;
            i = SkipSpace(i);
        }
        return deepest;
    }

private:
    bool At(size_t i, const char* lit) const {
        const size_t len = std::strlen(lit);
        return i + len <= m_n && std::memcmp(m_t + i, lit, len) == 0;
    }
    bool AtNoCase(size_t i, const char* lit) const {
        for (; *lit; ++lit, ++i) {
            if (i >= m_n) return false;
            if (std::tolower(static_cast<unsigned char>(m_t[i])) != std::tolower(static_cast<unsigned char>(*lit)))
                return false;
        }
        return true;
    }
    size_t SkipSpace(size_t i) const {
        while (i < m_n && IsSpace(m_t[i])) ++i;
        return i;
    }
    // Past the first `lit` from i; kStop when there is none (the node runs to
    // the end of the text).
    size_t SkipTo(size_t i, const char* lit) const {
        if (i > m_n) return kStop;
        const char* hit = std::strstr(m_t + i, lit);
        return hit ? static_cast<size_t>(hit - m_t) + std::strlen(lit) : kStop;
    }

    // A character reference at '&'. The parser takes "&#...;" and "&#x...;"
    // to the first ';' and checks only the digits after the last '#' or 'x'
    // before it, so whatever lies between (a '<', a quote, whole elements)
    // belongs to the reference.
    size_t SkipReference(size_t i) const {
        if (i + 2 >= m_n || m_t[i + 1] != '#') return i + 1;
        const bool hex = m_t[i + 2] == 'x';
        if (hex && i + 3 >= m_n) return kStop;
        const char* semi = std::strchr(m_t + i + (hex ? 3 : 2), ';');
        if (!semi) return kStop;
        for (const char* q = semi - 1; *q != (hex ? 'x' : '#'); --q) {
            const bool digit = hex ? std::isxdigit(static_cast<unsigned char>(*q)) != 0 : (*q >= '0' && *q <= '9');
            if (!digit) return kStop;
        }
        return static_cast<size_t>(semi - m_t) + 1;
    }
    // Element text up to the next '<'.
    size_t SkipText(size_t i) const {
        while (i < m_n && m_t[i] != '<') {
            if (m_t[i] == '&') {
                i = SkipReference(i);
                if (i == kStop) return kStop;
            } else {
                ++i;
            }
        }
        return i < m_n ? i : kStop;
    }
    // A quoted value from its opening quote; the parser wants a character
    // after the closing quote.
    size_t SkipQuoted(size_t i) const {
        const char quote = m_t[i];
        ++i;
        while (i < m_n && m_t[i] != quote) {
            if (m_t[i] == '&') {
                i = SkipReference(i);
                if (i == kStop) return kStop;
            } else {
                ++i;
            }
        }
        return i + 1 < m_n ? i + 1 : kStop;
    }
    // name = value, the value quoted or running to a blank, '/' or '>'.
    size_t SkipAttribute(size_t i) const {
        if (i >= m_n || !IsNameStart(m_t[i])) return kStop;
        while (i < m_n && IsNameChar(m_t[i])) ++i;
        i = SkipSpace(i);
        if (i >= m_n || m_t[i] != '=') return kStop;
        i = SkipSpace(i + 1);
        if (i >= m_n) return kStop;
        if (m_t[i] == '"' || m_t[i] == '\'') return SkipQuoted(i);
        while (i < m_n && !IsSpace(m_t[i]) && m_t[i] != '/' && m_t[i] != '>') {
            if (m_t[i] == '"' || m_t[i] == '\'') return kStop;
            ++i;
        }
        return i < m_n ? i : kStop;
    }
    // A start tag from its name; `opens` when it is not an empty element.
    size_t SkipStartTag(size_t i, bool& opens) const {
        while (i < m_n && IsNameChar(m_t[i])) ++i;
        for (;;) {
            i = SkipSpace(i);
            if (i >= m_n) return kStop;
            if (m_t[i] == '/') return i + 1 < m_n && m_t[i + 1] == '>' ? i + 2 : kStop;
            if (m_t[i] == '>') {
                opens = true;
                return i + 1;
            }
            i = SkipAttribute(i);
            if (i == kStop) return kStop;
        }
    }
    // "<?xml" from past its name: the version, encoding and standalone
    // attributes are read as attributes (a '>' in their quotes belongs to
    // them); anything else is passed over to a blank or '>'.
    size_t SkipDeclaration(size_t i) const {
        while (i < m_n) {
            if (m_t[i] == '>') return i + 1;
            i = SkipSpace(i);
            if (i >= m_n) return kStop;
            if (AtNoCase(i, "version") || AtNoCase(i, "encoding") || AtNoCase(i, "standalone")) {
                i = SkipAttribute(i);
                if (i == kStop) return kStop;
            } else {
                while (i < m_n && m_t[i] != '>' && !IsSpace(m_t[i])) ++i;
            }
        }
        return kStop;
    }

    const char* m_t;
    size_t m_n;
};

} // namespace

size_t XmlDocumentStart(const std::string& text) { return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; }

int XmlNestingDepth(const std::string& text, int cap) { return Scanner(text).Depth(cap, true); }

bool XmlDepthWithin(const std::string& text, int maxDepth) {
    return Scanner(text).Depth(maxDepth, false) <= maxDepth;
}

} // namespace Platform
