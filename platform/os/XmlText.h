#pragma once
// A check run on XML text from files before the recursive parser sees it, so
// a hostile file cannot exhaust the stack with deep nesting.
//
// The check reads the text the way the parser does: where the parser takes a
// '<' or a closing tag as part of a node (a declaration, processing
// instruction, DOCTYPE or other "<!" node, comment, CDATA section, quoted
// attribute value or character reference), so does the check, so the two
// agree on every element the parser opens. Past the point where the parser
// stops with an error the check may count on; it never counts less.
#include <cstddef>
#include <string>

namespace Platform {

// The deepest element the parser reaches in `text` (read up to its first zero
// byte), an empty element counted one level below the element around it;
// counting stops once it passes `cap`, giving cap + 1.
int XmlNestingDepth(const std::string& text, int cap);

// Where the document in `text` begins: past a UTF-8 byte-order mark at its
// very first byte, which the parser passes over when it reads a file on its
// own; anywhere else those three bytes are text like any other.
size_t XmlDocumentStart(const std::string& text);

// True when no element in `text` is nested deeper than `maxDepth`: at most
// that many elements open around any point (an empty element opens none).
bool XmlDepthWithin(const std::string& text, int maxDepth);

} // namespace Platform
