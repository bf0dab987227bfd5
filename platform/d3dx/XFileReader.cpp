#include "platform/d3dx/XFileReader.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

#include "platform/os/Paths.h"

namespace XFile {
namespace {

// How a value of a data object's body is kept: four bytes and a kind each.
// A whole number from 0 to 2^32-1 is kept as itself and a number that a
// float holds exactly as the float's bits; any other number is kept as its
// place in the file body and read again when it is used (numbers of text
// meshes rarely fit a float exactly), so the value read is always the
// file's. A string is kept as its place in the node's string pool.
enum class ValueKind : uint8_t { Whole, Float, Text, Double, String };

// The values of one data object in file order. A mesh holds millions, so
// they are packed and kept in chunks that double in size up to a limit:
// a long list never has two copies of itself while it grows.
class PackedValues {
public:
    size_t Size() const { return m_size; }
    // Lets go of every value (once they have been read).
    void Clear() {
        std::vector<Chunk>().swap(m_chunks);
        m_usedInLast = 0;
        m_size = 0;
    }
    void Push(ValueKind kind, uint32_t bits) {
        if (m_chunks.empty() || m_usedInLast == m_chunks.back().capacity) {
            const uint32_t capacity =
                m_chunks.empty() ? kFirstChunk : std::min(m_chunks.back().capacity * 2, kMaxChunk);
            m_chunks.push_back(Chunk{std::make_unique<uint32_t[]>(capacity), std::make_unique<ValueKind[]>(capacity),
                                     capacity});
            m_usedInLast = 0;
        }
        m_chunks.back().bits[m_usedInLast] = bits;
        m_chunks.back().kinds[m_usedInLast] = kind;
        ++m_usedInLast;
        ++m_size;
    }

    // Sequential reading.
    class Cursor {
    public:
        explicit Cursor(const PackedValues& v) : m_v(v) {}
        size_t Index() const { return m_index; }
        ValueKind Kind() const { return m_v.m_chunks[m_chunk].kinds[m_at]; }
        uint32_t Bits() const { return m_v.m_chunks[m_chunk].bits[m_at]; }
        void Next() {
            ++m_index;
            if (++m_at == m_v.m_chunks[m_chunk].capacity) {
                ++m_chunk;
                m_at = 0;
            }
        }

    private:
        const PackedValues& m_v;
        size_t m_index = 0, m_chunk = 0;
        uint32_t m_at = 0;
    };

private:
    static constexpr uint32_t kFirstChunk = 16, kMaxChunk = 1u << 16;
    struct Chunk {
        std::unique_ptr<uint32_t[]> bits;
        std::unique_ptr<ValueKind[]> kinds;
        uint32_t capacity;
    };
    std::vector<Chunk> m_chunks;
    uint32_t m_usedInLast = 0;
    size_t m_size = 0;
};

struct ParseError {
    std::string text;
    // Refused for what it asks for, not for its form.
    bool tooLarge = false;
};

// A data object: `Type [name] { values... nested objects... {references} }`.
// References are kept as children with an empty type, among the objects in
// the file's order. The strings among the values are kept one after the
// other in one pool, each as its length (four bytes) and its bytes, so a
// file of many short strings costs a few bytes each.
struct Node {
    std::string type;
    std::string name;
    PackedValues values;
    std::string strings;
    std::vector<std::unique_ptr<Node>> children;

    // A file's strings never come near 4 GB: the file is far smaller.
    uint32_t AddString(const std::string& text) {
        const auto place = static_cast<uint32_t>(strings.size());
        const auto length = static_cast<uint32_t>(text.size());
        strings.append(reinterpret_cast<const char*>(&length), 4);
        strings += text;
        return place;
    }
    std::string String(uint32_t place) const {
        uint32_t length;
        std::memcpy(&length, strings.data() + place, 4);
        return strings.substr(place + 4, length);
    }
};

// What a file holds so far, against the limits of XFileReader.h.
struct Counts {
    size_t objects = 0;
    size_t frames = 0;
    size_t meshes = 0;

    // Counts a data object (a reference too) of that type; a mesh outside
    // any frame is given a frame of its own.
    void Object(const std::string& type, bool topLevel) {
        if (++objects > kMaxDataObjects)
            Refuse(kMaxDataObjects, "data objects");
        const bool mesh = type == "Mesh";
        if (mesh && ++meshes > kMaxMeshes)
            Refuse(kMaxMeshes, "meshes");
        if ((type == "Frame" || (mesh && topLevel)) && ++frames > kMaxFrames)
            Refuse(kMaxFrames, "frames");
    }
    [[noreturn]] static void Refuse(size_t limit, const char* what) {
        throw ParseError{"more than " + std::to_string(limit) + " " + what, true};
    }
};

enum Kind { End, Ident, Number, String, Open, Close, Guid, OpenBracket, CloseBracket, Other };
struct Token {
    Kind kind = End;
    std::string text;
    // A number as it is kept among a node's values.
    ValueKind valueKind = ValueKind::Whole;
    uint32_t bits = 0;
};

// The file body the tokens come from; numbers kept by their place are read
// again from it.
struct Body {
    const char* begin;
    const char* end;
};

// Reads a number of the text form at `p`; null when there is none.
const char* ReadTextNumber(const char* p, const char* end, double& v) {
    if (*p == '+')
        ++p;
    auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || r.ptr == p)
        return nullptr;
    return r.ptr;
}

// Sets a number token: a whole number or one a float holds exactly by its
// value, any other by its place in the body (`byPlace` says how to read it
// again).
void SetNumber(Token& t, double v, ValueKind byPlace, size_t place) {
    t.kind = Number;
    if (v >= 0 && !std::signbit(v) && v <= 4294967295.0 && v == std::floor(v)) {
        t.valueKind = ValueKind::Whole;
        t.bits = static_cast<uint32_t>(v);
        return;
    }
    if (std::fabs(v) <= std::numeric_limits<float>::max()) {
        const float f = static_cast<float>(v);
        if (static_cast<double>(f) == v) {
            t.valueKind = ValueKind::Float;
            std::memcpy(&t.bits, &f, 4);
            return;
        }
    }
    t.valueKind = byPlace;
    t.bits = static_cast<uint32_t>(place);
}

// The tokens of a file body, from the text or the binary encoding.
class TokenSource {
public:
    virtual ~TokenSource() = default;
    virtual Token Next() = 0;
};

class TextLexer : public TokenSource {
public:
    TextLexer(const char* p, const char* end) : m_begin(p), m_p(p), m_end(end) {}

    Token Next() override {
        SkipBlanks();
        Token t;
        if (m_p >= m_end)
            return t;
        char c = *m_p;
        switch (c) {
        case '{': ++m_p; t.kind = Open; return t;
        case '}': ++m_p; t.kind = Close; return t;
        case '[': ++m_p; t.kind = OpenBracket; return t;
        case ']': ++m_p; t.kind = CloseBracket; return t;
        default: break;
        }
        if (c == '<') {
            const char* q = static_cast<const char*>(std::memchr(m_p, '>', static_cast<size_t>(m_end - m_p)));
            if (!q)
                throw ParseError{"unterminated <guid>"};
            m_p = q + 1;
            t.kind = Guid;
            return t;
        }
        if (c == '"') {
            const char* q = static_cast<const char*>(std::memchr(m_p + 1, '"', static_cast<size_t>(m_end - m_p - 1)));
            if (!q)
                throw ParseError{"unterminated string"};
            t.kind = String;
            t.text.assign(m_p + 1, q);
            m_p = q + 1;
            return t;
        }
        // The open-template mark "[...]".
        if (c == '.' && m_end - m_p >= 3 && m_p[1] == '.' && m_p[2] == '.') {
            m_p += 3;
            t.kind = Other;
            t.text = "...";
            return t;
        }
        if (c >= '0' && c <= '9') {
            // A whole number of up to nine digits, the most common value
            // (face corners, counts), is its own value.
            const char* q = m_p;
            uint32_t v = 0;
            while (q < m_end && q - m_p < 10 && *q >= '0' && *q <= '9')
                v = v * 10 + static_cast<uint32_t>(*q++ - '0');
            if (q - m_p < 10 && (q == m_end || (*q != '.' && *q != 'e' && *q != 'E' && !(*q >= '0' && *q <= '9')))) {
                t.kind = Number;
                t.valueKind = ValueKind::Whole;
                t.bits = v;
                m_p = q;
                return t;
            }
        }
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
            double v = 0;
            const char* after = ReadTextNumber(m_p, m_end, v);
            if (!after)
                throw ParseError{"bad number"};
            SetNumber(t, v, ValueKind::Text, static_cast<size_t>(m_p - m_begin));
            m_p = after;
            return t;
        }
        if (IsIdentChar(c)) {
            const char* start = m_p;
            while (m_p < m_end && (IsIdentChar(*m_p) || *m_p == '-' || *m_p == '.'))
                ++m_p;
            t.kind = Ident;
            t.text.assign(start, m_p);
            return t;
        }
        throw ParseError{std::string("unexpected character '") + c + "'"};
    }

private:
    static bool IsIdentChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    void SkipBlanks() {
        while (m_p < m_end) {
            char c = *m_p;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';') {
                ++m_p;
            } else if (c == '#' || (c == '/' && m_p + 1 < m_end && m_p[1] == '/')) {
                while (m_p < m_end && *m_p != '\n')
                    ++m_p;
            } else {
                break;
            }
        }
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
};

// The binary encoding: little-endian WORD tokens, some followed by a record
// (names, strings, integers, GUIDs, and lists of integers or of floats of
// the header's float size). A list hands out its values one token each.
class BinaryLexer : public TokenSource {
public:
    BinaryLexer(const char* p, const char* end, size_t floatBytes)
        : m_begin(p), m_p(p), m_end(end), m_floatBytes(floatBytes) {}

    Token Next() override {
        Token t;
        for (;;) {
            if (m_listLeft > 0) {
                --m_listLeft;
                t.kind = Number;
                if (!m_listFloats) {
                    t.bits = U32();
                } else if (m_floatBytes == 4) {
                    // A float keeps its bits as they are (a NaN too).
                    std::memcpy(&t.bits, Take(4), 4);
                    t.valueKind = ValueKind::Float;
                } else {
                    const char* at = Take(8);
                    double d;
                    std::memcpy(&d, at, 8);
                    SetNumber(t, d, ValueKind::Double, static_cast<size_t>(at - m_begin));
                }
                return t;
            }
            if (m_p >= m_end)
                return t;
            const unsigned token = U16();
            switch (token) {
            case 1: // name
                t.kind = Ident;
                t.text = Bytes(U32());
                return t;
            case 2: { // string, ended by a comma or semicolon token
                t.kind = String;
                t.text = Bytes(U32());
                // Some writers give the terminator a whole DWORD.
                if (m_end - m_p >= 4 && (U16At(m_p) == kComma || U16At(m_p) == kSemicolon) && U16At(m_p + 2) == 0)
                    m_p += 4;
                return t;
            }
            case 3: // integer
                t.kind = Number;
                t.bits = U32();
                return t;
            case 5: // GUID
                Take(16);
                t.kind = Guid;
                return t;
            case 6:
            case 7: {
                const DWORD count = U32();
                const size_t each = token == 6 ? 4 : m_floatBytes;
                if (count > static_cast<size_t>(m_end - m_p) / each)
                    throw ParseError{"binary list longer than the file"};
                m_listLeft = count;
                m_listFloats = token == 7;
                continue;
            }
            case 10: t.kind = Open; return t;
            case 11: t.kind = Close; return t;
            case 14: t.kind = OpenBracket; return t;
            case 15: t.kind = CloseBracket; return t;
            case kComma:
            case kSemicolon:
                continue;
            case 12: case 13: case 16: case 17: case 18:
                t.kind = Other;
                return t;
            case 31:
                t.kind = Ident;
                t.text = "template";
                return t;
            default:
                if (token >= 40 && token <= 52) {
                    static const char* const kTypes[] = {"WORD", "DWORD", "FLOAT", "DOUBLE", "CHAR",
                                                         "UCHAR", "SWORD", "SDWORD", "void", "string",
                                                         "unicode", "cstring", "array"};
                    t.kind = Ident;
                    t.text = kTypes[token - 40];
                    return t;
                }
                throw ParseError{"unknown binary token " + std::to_string(token)};
            }
        }
    }

private:
    static constexpr unsigned kComma = 19, kSemicolon = 20;

    static unsigned U16At(const char* p) {
        return static_cast<unsigned char>(p[0]) | (static_cast<unsigned>(static_cast<unsigned char>(p[1])) << 8);
    }
    const char* Take(size_t n) {
        if (static_cast<size_t>(m_end - m_p) < n)
            throw ParseError{"unexpected end of binary data"};
        const char* p = m_p;
        m_p += n;
        return p;
    }
    unsigned U16() { return U16At(Take(2)); }
    DWORD U32() {
        const auto* p = reinterpret_cast<const unsigned char*>(Take(4));
        return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
               (static_cast<DWORD>(p[3]) << 24);
    }
    std::string Bytes(DWORD n) {
        const char* p = Take(n);
        return std::string(p, n);
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    size_t m_floatBytes;
    DWORD m_listLeft = 0;
    bool m_listFloats = false;
};

// Reads the body after '{' up to and including the matching '}'.
void ParseBody(TokenSource& lex, Node& node, int depth, Counts& counts) {
    if (depth > kMaxNesting)
        throw ParseError{"nesting too deep"};
    for (;;) {
        Token t = lex.Next();
        switch (t.kind) {
        case End:
            throw ParseError{"unexpected end of file inside " + node.type};
        case Close:
            return;
        case Number:
            node.values.Push(t.valueKind, t.bits);
            break;
        case String:
            node.values.Push(ValueKind::String, node.AddString(t.text));
            break;
        case Guid:
            break;
        case Open: {
            // A reference: { Name } or { Name <guid> } or { <guid> }.
            std::string name;
            for (;;) {
                Token r = lex.Next();
                if (r.kind == Close)
                    break;
                if (r.kind == Ident && name.empty())
                    name = r.text;
                else if (r.kind != Guid)
                    throw ParseError{"bad reference"};
            }
            // Kept among the children, so lists that mix references and
            // objects keep the file's order.
            counts.Object({}, false);
            auto ref = std::make_unique<Node>();
            ref->name = std::move(name);
            node.children.push_back(std::move(ref));
            break;
        }
        case Ident: {
            auto child = std::make_unique<Node>();
            child->type = t.text;
            Token n = lex.Next();
            if (n.kind == Ident) {
                child->name = n.text;
                n = lex.Next();
            }
            if (n.kind != Open)
                throw ParseError{"expected '{' after " + child->type};
            counts.Object(child->type, false);
            ParseBody(lex, *child, depth + 1, counts);
            node.children.push_back(std::move(child));
            break;
        }
        case OpenBracket:
        case CloseBracket:
        case Other:
            throw ParseError{"unexpected token inside " + node.type};
        }
    }
}

// A template: `template Name { <guid> members; [restriction] }`. Members and
// restrictions are not needed to read the data objects, so they are only
// checked for balanced brackets.
void SkipTemplate(TokenSource& lex) {
    Token name = lex.Next();
    if (name.kind != Ident)
        throw ParseError{"template without a name"};
    if (lex.Next().kind != Open)
        throw ParseError{"expected '{' after template " + name.text};
    bool inBrackets = false;
    for (;;) {
        Token t = lex.Next();
        switch (t.kind) {
        case End:
            throw ParseError{"unexpected end of file in template " + name.text};
        case Open:
            throw ParseError{"unexpected '{' in template " + name.text};
        case Close:
            if (inBrackets)
                throw ParseError{"unclosed '[' in template " + name.text};
            return;
        case OpenBracket:
            if (inBrackets)
                throw ParseError{"nested '[' in template " + name.text};
            inBrackets = true;
            break;
        case CloseBracket:
            if (!inBrackets)
                throw ParseError{"unmatched ']' in template " + name.text};
            inBrackets = false;
            break;
        default:
            break;
        }
    }
}

// Sequential reader of a node's values with bounds checks.
class Values {
public:
    Values(const Node& n, const Body& body) : m_n(n), m_body(body), m_at(n.values) {}
    size_t Left() const { return m_n.values.Size() - m_at.Index(); }
    double Num() {
        if (Left() == 0 || m_at.Kind() == ValueKind::String)
            throw ParseError{"missing number in " + m_n.type};
        double d = 0;
        const uint32_t bits = m_at.Bits();
        switch (m_at.Kind()) {
        case ValueKind::Whole:
            d = bits;
            break;
        case ValueKind::Float: {
            float f;
            std::memcpy(&f, &bits, 4);
            d = f;
            break;
        }
        case ValueKind::Text:
            ReadTextNumber(m_body.begin + bits, m_body.end, d);
            break;
        case ValueKind::Double:
            std::memcpy(&d, m_body.begin + bits, 8);
            break;
        case ValueKind::String:
            break;
        }
        m_at.Next();
        return d;
    }
    // Out-of-range values are refused: they would not fit a float.
    float F() {
        double d = Num();
        if (!(std::fabs(d) <= 3.0e38))
            throw ParseError{"number out of range in " + m_n.type};
        return static_cast<float>(d);
    }
    static bool IsWhole(double d) { return d >= 0 && d <= 4294967295.0 && d == std::floor(d); }
    DWORD Count(size_t perItem) {
        double d = Num();
        if (!IsWhole(d))
            throw ParseError{"bad count in " + m_n.type};
        DWORD c = static_cast<DWORD>(d);
        if (perItem && static_cast<unsigned long long>(c) * perItem > Left())
            throw ParseError{"count larger than the data in " + m_n.type};
        return c;
    }
    DWORD Index(DWORD limit) {
        double d = Num();
        if (!IsWhole(d) || d >= limit)
            throw ParseError{"index out of range in " + m_n.type};
        return static_cast<DWORD>(d);
    }
    std::string Str() {
        if (Left() == 0 || m_at.Kind() != ValueKind::String)
            throw ParseError{"missing string in " + m_n.type};
        const uint32_t place = m_at.Bits();
        m_at.Next();
        return m_n.String(place);
    }
    D3DXMATRIX Matrix() {
        if (Left() < 16)
            throw ParseError{"short matrix in " + m_n.type};
        D3DXMATRIX m;
        for (int i = 0; i < 16; ++i)
            (&m._11)[i] = F();
        return m;
    }

private:
    const Node& m_n;
    const Body& m_body;
    PackedValues::Cursor m_at;
};

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

class Builder {
public:
    Builder(Scene& s, const Body& body) : m_scene(s), m_body(body) {}

    void Top(const Node& root) {
        for (const auto& c : root.children) {
            if (c->type == "Material" && !c->name.empty())
                m_materials[c->name] = ReadMaterial(*c);
        }
        for (const auto& c : root.children) {
            if (c->type == "Frame") {
                m_scene.frames.push_back(ReadFrame(*c));
            } else if (c->type == "Mesh") {
                // A mesh outside any frame gets an unnamed frame of its own.
                Frame f;
                f.transform = Identity();
                f.meshes.push_back(ReadMesh(*c));
                m_scene.frames.push_back(std::move(f));
            } else if (c->type == "AnimTicksPerSecond") {
                Values v(*c, m_body);
                DWORD t = v.Count(0);
                if (t == 0)
                    throw ParseError{"AnimTicksPerSecond is 0"};
                m_scene.ticksPerSecond = t;
            } else if (c->type == "AnimationSet") {
                m_scene.animationSets.push_back(ReadAnimationSet(*c));
            }
        }
    }

private:
    Material ReadMaterial(const Node& n) {
        Values v(n, m_body);
        Material m;
        m.diffuse = {v.F(), v.F(), v.F(), v.F()};
        m.power = v.F();
        m.specular = {v.F(), v.F(), v.F(), 1};
        m.emissive = {v.F(), v.F(), v.F(), 1};
        for (const auto& c : n.children) {
            if (c->type == "TextureFilename" || c->type == "TextureFileName") {
                Values t(*c, m_body);
                m.textureFile = t.Str();
            }
        }
        return m;
    }

    Frame ReadFrame(const Node& n) {
        Frame f;
        f.name = n.name;
        f.transform = Identity();
        for (const auto& c : n.children) {
            if (c->type == "FrameTransformMatrix") {
                Values v(*c, m_body);
                f.transform = v.Matrix();
            } else if (c->type == "Mesh") {
                f.meshes.push_back(ReadMesh(*c));
            } else if (c->type == "Frame") {
                f.children.push_back(ReadFrame(*c));
            }
        }
        return f;
    }

    // Faces as the file lists them, in two flat arrays: the corners of face
    // i are corners[start[i]] up to corners[start[i + 1]].
    struct FaceList {
        std::vector<DWORD> corners;
        std::vector<DWORD> start{0};
        size_t Count() const { return start.size() - 1; }
        DWORD Corners(size_t i) const { return start[i + 1] - start[i]; }
        const DWORD* Face(size_t i) const { return corners.data() + start[i]; }
        size_t Triangles() const { return corners.size() - 2 * Count(); }
    };

    // Reads a face count and the faces, with their corners below `vertexLimit`;
    // the mesh's own faces add their triangles to `triangles`.
    static FaceList ReadFaces(Values& v, DWORD vertexLimit, size_t* triangles = nullptr) {
        DWORD faces = v.Count(2);
        FaceList out;
        out.start.reserve(size_t(faces) + 1);
        // Each face takes its corner count and its corners: what is left of
        // the values bounds the corners (and is their number in a well-made
        // file).
        out.corners.reserve(v.Left() - faces);
        for (DWORD i = 0; i < faces; ++i) {
            DWORD corners = v.Count(1);
            if (corners < 3 || corners > kMaxCornersPerFace)
                throw ParseError{"bad face corner count"};
            if (triangles && (*triangles += corners - 2) > kMaxTriangles)
                Counts::Refuse(kMaxTriangles, "triangles");
            for (DWORD k = 0; k < corners; ++k)
                out.corners.push_back(v.Index(vertexLimit));
            out.start.push_back(static_cast<DWORD>(out.corners.size()));
        }
        return out;
    }

    // The mesh's values, and those of its children, are let go of once read:
    // the file's numbers are not held twice beside the mesh made of them.
    Mesh ReadMesh(Node& n) {
        Mesh m;
        m.name = n.name;
        FaceList faces;
        {
            Values v(n, m_body);
            DWORD verts = v.Count(3);
            if (verts == 0)
                throw ParseError{"mesh without vertices"};
            m.positions.resize(verts);
            for (auto& p : m.positions)
                p = D3DXVECTOR3{v.F(), v.F(), v.F()};
            faces = ReadFaces(v, verts, &m_triangles);
        }
        n.values.Clear();
        const DWORD verts = static_cast<DWORD>(m.positions.size());
        if (faces.Count() == 0)
            throw ParseError{"mesh without faces"};
        // Each face becomes a fan of triangles; a face's first triangle is
        // its first corner's place less twice the faces before it.
        m.triangles.reserve(faces.Triangles());
        for (size_t i = 0; i < faces.Count(); ++i) {
            const DWORD* f = faces.Face(i);
            for (DWORD k = 1; k + 1 < faces.Corners(i); ++k)
                m.triangles.push_back({f[0], f[k], f[k + 1]});
        }
        auto firstTriangle = [&](size_t i) { return static_cast<DWORD>(faces.start[i] - 2 * i); };
        m.attributes.assign(m.triangles.size(), 0);
        std::vector<D3DXVECTOR3> normals;
        FaceList normalFaces;

        for (const auto& c : n.children) {
            if (c->type == "MeshNormals") {
                Values nv(*c, m_body);
                DWORD count = nv.Count(3);
                normals.resize(count);
                for (auto& nn : normals)
                    nn = D3DXVECTOR3{nv.F(), nv.F(), nv.F()};
                normalFaces = ReadFaces(nv, count);
                if (normalFaces.Count() != faces.Count())
                    throw ParseError{"MeshNormals face count differs from the mesh"};
                for (size_t i = 0; i < faces.Count(); ++i)
                    if (normalFaces.Corners(i) != faces.Corners(i))
                        throw ParseError{"MeshNormals face differs from the mesh face"};
            } else if (c->type == "MeshTextureCoords") {
                Values tv(*c, m_body);
                DWORD count = tv.Count(2);
                if (count != verts)
                    throw ParseError{"MeshTextureCoords count differs from the vertex count"};
                m.texCoords.resize(count);
                for (auto& t : m.texCoords)
                    t = D3DXVECTOR2{tv.F(), tv.F()};
            } else if (c->type == "MeshMaterialList") {
                Values mv(*c, m_body);
                DWORD materials = mv.Count(0);
                DWORD indexes = mv.Count(1);
                if (indexes != faces.Count() && indexes != 1)
                    throw ParseError{"MeshMaterialList face count differs from the mesh"};
                std::vector<DWORD> faceMaterial(indexes);
                for (auto& fm : faceMaterial)
                    fm = mv.Index(materials ? materials : 1);
                for (size_t i = 0; i < faces.Count(); ++i) {
                    DWORD mat = faceMaterial[indexes == 1 ? 0 : i];
                    for (DWORD t = firstTriangle(i); t < firstTriangle(i + 1); ++t)
                        m.attributes[t] = mat;
                }
                // Materials come as inline objects or references (children
                // without a type), in the file's order.
                for (const auto& mc : c->children) {
                    if (mc->type == "Material") {
                        m.materials.push_back(ReadMaterial(*mc));
                    } else if (mc->type.empty()) {
                        auto it = m_materials.find(mc->name);
                        if (it == m_materials.end())
                            throw ParseError{"unknown material reference " + mc->name};
                        m.materials.push_back(it->second);
                    }
                }
                if (m.materials.size() != materials)
                    throw ParseError{"MeshMaterialList material count differs from its materials"};
            } else if (c->type == "XSkinMeshHeader") {
                Values sv(*c, m_body);
                double a = sv.Num(), b = sv.Num(), bones = sv.Num();
                if (!(a >= 0 && a <= 65535 && b >= 0 && b <= 65535 && bones >= 0 && bones <= 65535))
                    throw ParseError{"bad XSkinMeshHeader"};
                m.hasSkinHeader = true;
                m.maxSkinWeightsPerVertex = static_cast<WORD>(a);
                m.maxSkinWeightsPerFace = static_cast<WORD>(b);
                m.bones = static_cast<WORD>(bones);
            } else if (c->type == "SkinWeights") {
                Values sv(*c, m_body);
                SkinWeights s;
                s.bone = sv.Str();
                DWORD count = sv.Count(2);
                s.vertices.resize(count);
                for (auto& i : s.vertices)
                    i = sv.Index(verts);
                s.weights.resize(count);
                for (auto& w : s.weights)
                    w = sv.F();
                s.offset = sv.Matrix();
                m.skin.push_back(std::move(s));
            }
            c->values.Clear();
        }
        if (m.materials.empty())
            std::fill(m.attributes.begin(), m.attributes.end(), 0);
        if (normalFaces.Count() > 0)
            SplitByNormal(m, faces, normals, normalFaces);
        return m;
    }

    // Normals belong to face corners. A position whose corners carry
    // different normals (a hard edge) becomes one vertex per distinct normal:
    // the first keeps the position's index, the others are appended with the
    // position's texture coordinates and skin weights, in the order of the
    // corners that first need them. Triangles are rebuilt on the new indices
    // in the same order.
    //
    // The corners whose normal differs from their position's first one are
    // sorted by position and normal, so a position shared by any number of
    // faces costs no more than its corners (an exporter's flat-shaded cone
    // gives its tip one normal per face).
    static void SplitByNormal(Mesh& m, const FaceList& faces, const std::vector<D3DXVECTOR3>& normals,
                              const FaceList& normalFaces) {
        const size_t original = m.positions.size();
        auto same = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        auto normalAt = [&](DWORD corner) -> const D3DXVECTOR3& { return normals[normalFace(normalFaces, corner)]; };
        m.normals.assign(original, D3DXVECTOR3(0, 0, 0));
        // Each position's first corner gives its normal; the corners (in
        // file order) that carry another one need a further vertex.
        std::vector<bool> used(original, false);
        std::vector<DWORD> others;
        for (DWORD c = 0; c < faces.corners.size(); ++c) {
            const DWORD p = faces.corners[c];
            if (!used[p]) {
                used[p] = true;
                m.normals[p] = normalAt(c);
            } else if (!same(m.normals[p], normalAt(c))) {
                others.push_back(c);
            }
        }
        used = std::vector<bool>();
        if (others.empty())
            return;
        // Those corners grouped by position and normal (file order within a
        // group): each group is one further vertex, made at its first corner.
        std::vector<DWORD> order(others.size());
        for (DWORD i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](DWORD a, DWORD b) {
            const DWORD pa = faces.corners[others[a]], pb = faces.corners[others[b]];
            if (pa != pb)
                return pa < pb;
            const D3DXVECTOR3 &na = normalAt(others[a]), &nb = normalAt(others[b]);
            if (na.x != nb.x)
                return na.x < nb.x;
            if (na.y != nb.y)
                return na.y < nb.y;
            if (na.z != nb.z)
                return na.z < nb.z;
            return a < b;
        });
        // The vertex of each of those corners, at the place of the group's
        // first corner first: the further vertices are numbered in the order
        // of their first corners.
        // Whether the i-th and j-th of the sorted corners share a vertex.
        auto oneVertex = [&](size_t i, size_t j) {
            const DWORD a = others[order[i]], b = others[order[j]];
            return faces.corners[a] == faces.corners[b] && same(normalAt(a), normalAt(b));
        };
        std::vector<DWORD> vertexOf(others.size());
        std::vector<DWORD> firsts;
        for (size_t g = 0; g < order.size();) {
            firsts.push_back(order[g]);
            size_t end = g + 1;
            while (end < order.size() && oneVertex(end, g))
                ++end;
            g = end;
        }
        std::sort(firsts.begin(), firsts.end());
        m.positions.reserve(original + firsts.size());
        m.normals.reserve(original + firsts.size());
        if (!m.texCoords.empty())
            m.texCoords.reserve(original + firsts.size());
        // The further vertices of each position, as (position, vertex), for
        // the skin weights.
        std::vector<std::pair<DWORD, DWORD>> copies;
        copies.reserve(firsts.size());
        for (DWORD first : firsts) {
            const DWORD p = faces.corners[others[first]];
            const DWORD v = static_cast<DWORD>(m.positions.size());
            vertexOf[first] = v;
            m.positions.push_back(m.positions[p]);
            m.normals.push_back(normalAt(others[first]));
            if (!m.texCoords.empty())
                m.texCoords.push_back(m.texCoords[p]);
            copies.push_back({p, v});
        }
        firsts = std::vector<DWORD>();
        for (size_t g = 0; g < order.size();) {
            const DWORD v = vertexOf[order[g]];
            size_t end = g + 1;
            while (end < order.size() && oneVertex(end, g))
                vertexOf[order[end++]] = v;
            g = end;
        }
        order = std::vector<DWORD>();

        m.triangles.clear();
        size_t next = 0; // the next of `others`, in file order
        DWORD corners[kMaxCornersPerFace];
        for (size_t i = 0; i < faces.Count(); ++i) {
            const DWORD count = faces.Corners(i);
            for (DWORD k = 0; k < count; ++k) {
                const DWORD c = faces.start[i] + k;
                corners[k] = next < others.size() && others[next] == c ? vertexOf[next++] : faces.corners[c];
            }
            for (DWORD k = 1; k + 1 < count; ++k)
                m.triangles.push_back({corners[0], corners[k], corners[k + 1]});
        }

        std::sort(copies.begin(), copies.end());
        for (auto& s : m.skin) {
            const size_t influenced = s.vertices.size();
            for (size_t j = 0; j < influenced; ++j) {
                auto it = std::lower_bound(copies.begin(), copies.end(), std::make_pair(s.vertices[j], DWORD(0)));
                for (; it != copies.end() && it->first == s.vertices[j]; ++it) {
                    s.vertices.push_back(it->second);
                    s.weights.push_back(s.weights[j]);
                }
            }
        }
    }

    // The normal index of a corner (the corners of the normals' faces match
    // the mesh's faces one for one).
    static DWORD normalFace(const FaceList& normalFaces, DWORD corner) { return normalFaces.corners[corner]; }

    AnimationSet ReadAnimationSet(const Node& n) {
        AnimationSet s;
        s.name = n.name;
        for (const auto& c : n.children) {
            if (c->type != "Animation")
                continue;
            Animation a;
            // The first reference names the frame; else a frame inside.
            for (const auto& k : c->children)
                if (k->type.empty()) {
                    a.frame = k->name;
                    break;
                }
            for (const auto& k : c->children) {
                if (k->type == "AnimationKey")
                    ReadKeys(*k, a);
                else if (k->type == "Frame" && a.frame.empty())
                    a.frame = k->name;
            }
            s.animations.push_back(std::move(a));
        }
        return s;
    }

    void ReadKeys(const Node& n, Animation& a) {
        Values v(n, m_body);
        double type = v.Num();
        DWORD keys = v.Count(3);
        for (DWORD i = 0; i < keys; ++i) {
            float time = v.F();
            DWORD values = v.Count(1);
            if (type == 0) {
                if (values != 4)
                    throw ParseError{"rotation key needs 4 values"};
                float w = v.F(), x = v.F(), y = v.F(), z = v.F();
                a.rotation.push_back({time, D3DXQUATERNION(x, y, z, w)});
            } else if (type == 1 || type == 2) {
                if (values != 3)
                    throw ParseError{"scale and position keys need 3 values"};
                VectorKey k{time, D3DXVECTOR3{v.F(), v.F(), v.F()}};
                (type == 1 ? a.scale : a.position).push_back(k);
            } else if (type == 3 || type == 4) {
                if (values != 16)
                    throw ParseError{"matrix key needs 16 values"};
                a.matrix.push_back({time, v.Matrix()});
            } else {
                throw ParseError{"unknown animation key type"};
            }
        }
    }

    Scene& m_scene;
    const Body& m_body;
    std::map<std::string, Material> m_materials;
    size_t m_triangles = 0; // of every mesh so far
};

} // namespace

namespace {

// Compressed files: after the header, the DWORD size of the whole file once
// expanded, then blocks of { WORD expanded size, WORD packed size, "CK",
// deflate data } where each block may refer back into the previous 32 KB.
std::string Expand(const char* p, const char* end) {
    auto u16 = [](const char* q) {
        return static_cast<unsigned>(static_cast<unsigned char>(q[0])) |
               (static_cast<unsigned>(static_cast<unsigned char>(q[1])) << 8);
    };
    if (end - p < 4)
        throw ParseError{"compressed file without its size"};
    const DWORD total = static_cast<DWORD>(u16(p)) | (static_cast<DWORD>(u16(p + 2)) << 16);
    p += 4;
    if (total > kMaxFileBytes)
        throw ParseError{"compressed file expands beyond the size limit"};
    std::string out;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw ParseError{"cannot start decompression"};
    struct Closer {
        z_stream* z;
        ~Closer() { inflateEnd(z); }
    } closer{&z};
    constexpr size_t kBlock = 32768;
    while (p < end) {
        if (end - p < 6)
            throw ParseError{"truncated compressed block header"};
        const unsigned expanded = u16(p), packed = u16(p + 2);
        if (expanded == 0 || expanded > kBlock || packed < 2 || static_cast<size_t>(end - p - 4) < packed)
            throw ParseError{"bad compressed block sizes"};
        if (p[4] != 'C' || p[5] != 'K')
            throw ParseError{"compressed block without its signature"};
        if (out.size() + expanded > total)
            throw ParseError{"compressed blocks larger than the file size says"};
        inflateReset(&z);
        const size_t history = std::min(out.size(), kBlock);
        if (history && inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(out.data() + out.size() - history),
                                            static_cast<uInt>(history)) != Z_OK)
            throw ParseError{"cannot continue decompression"};
        const size_t at = out.size();
        out.resize(at + expanded);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p + 6));
        z.avail_in = packed - 2;
        z.next_out = reinterpret_cast<Bytef*>(&out[at]);
        z.avail_out = expanded;
        const int r = inflate(&z, Z_FINISH);
        if (r != Z_STREAM_END || z.avail_out != 0)
            throw ParseError{"corrupt compressed block"};
        p += 4 + packed;
    }
    // The size counts the 16 header bytes; some writers leave them out.
    if (out.size() + 16 != total && out.size() != total)
        throw ParseError{"compressed file expands to another size than it says"};
    return out;
}

void ParseObjects(TokenSource& lex, Node& root) {
    Counts counts;
    for (;;) {
        Token t = lex.Next();
        if (t.kind == End)
            break;
        if (t.kind != Ident)
            throw ParseError{"expected a data object at top level"};
        if (t.text == "template") {
            SkipTemplate(lex);
            continue;
        }
        auto child = std::make_unique<Node>();
        child->type = t.text;
        Token n = lex.Next();
        if (n.kind == Ident) {
            child->name = n.text;
            n = lex.Next();
        }
        if (n.kind != Open)
            throw ParseError{"expected '{' after " + child->type};
        counts.Object(child->type, true);
        ParseBody(lex, *child, 1, counts);
        root.children.push_back(std::move(child));
    }
}

} // namespace

bool Parse(const char* data, size_t size, Scene& out, std::string& error, bool* tooLarge) {
    out = Scene{};
    if (tooLarge)
        *tooLarge = false;
    if (size > kMaxFileBytes) {
        error = "file too large";
        return false;
    }
    if (size < 16 || std::memcmp(data, "xof ", 4) != 0) {
        error = "not an .x file";
        return false;
    }
    const std::string format(data + 8, 4);
    const bool text = format == "txt " || format == "tzip";
    const bool compressed = format == "tzip" || format == "bzip";
    if (!text && format != "bin " && !compressed) {
        error = "unknown .x format '" + format + "'";
        return false;
    }
    size_t floatBytes = 0;
    if (std::memcmp(data + 12, "0032", 4) == 0)
        floatBytes = 4;
    else if (std::memcmp(data + 12, "0064", 4) == 0)
        floatBytes = 8;
    else if (!text) {
        error = "unknown float size in the .x header";
        return false;
    }
    try {
        std::string expanded;
        const char* body = data + 16;
        const char* end = data + size;
        if (compressed) {
            expanded = Expand(body, end);
            body = expanded.data();
            end = body + expanded.size();
        }
        Node root;
        root.type = "file";
        const Body source{body, end};
        if (text) {
            TextLexer lex(body, end);
            ParseObjects(lex, root);
        } else {
            BinaryLexer lex(body, end, floatBytes);
            ParseObjects(lex, root);
        }
        Builder b(out, source);
        b.Top(root);
        if (out.frames.empty())
            throw ParseError{"no frame or mesh in the file"};
    } catch (const ParseError& e) {
        error = e.text;
        if (tooLarge)
            *tooLarge = e.tooLarge;
        out = Scene{};
        return false;
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        out = Scene{};
        return false;
    }
    return true;
}

bool ParseFile(const std::string& path, Scene& out, std::string& error, bool* tooLarge) {
    if (tooLarge)
        *tooLarge = false;
    std::string bytes;
    if (!Platform::ReadFile(path, bytes, kMaxFileBytes)) {
        error = "cannot read " + path;
        return false;
    }
    return Parse(bytes.data(), bytes.size(), out, error, tooLarge);
}

} // namespace XFile
