#pragma once
// Checks on the numbers of the scenario and map files. The readers
// keep each value as the engine's XML readers give it; these only tell the
// log about an integer whose text is not a whole 32-bit number (text reads
// as 0, "1e999" as 1, a too long number at the limit) or a float whose text
// is more than its number ("0.2x" reads as 0.2), and tell a reader whether
// floats it cannot use (NaN, infinite) came in. Lines name the file the node
// came from (empty for a text parsed in memory), cut as a path text holds it.
#include <string>

#include "platform/math/d3dx9math.h"

class TiXmlElement;
class TiXmlNode;

namespace SeaBattle {

// The path the node's document was loaded from; "" when it was not loaded
// from a file.
const char* DocumentPath(const TiXmlNode* node);

// ReadXMLInt of the element; a text that is not a whole 32-bit number logs
// a warning (level 2): op + " : '" + field + "' is not a whole 32-bit number
// ('text', read as N) in file : " + path.
int ReadCheckedInt(const TiXmlElement* element, const char* op, const char* field);
// ReadXMLAttributeInt of the attribute, with the same warning (a missing
// attribute included).
int ReadCheckedAttributeInt(const TiXmlElement* element, const char* name, const char* op, const char* field);

// ReadXMLFloat of the element; a text that is not one number alone (text
// after the number, or no number) logs a warning (level 2): op + " : '" +
// field + "' is not a plain number ('text', read as V) in file : " + path.
float ReadCheckedFloat(const TiXmlElement* element, const char* op, const char* field);

// True when every number is finite.
bool IsFinite(float value);
bool IsFinite(const D3DXVECTOR2& v);
bool IsFinite(const D3DXVECTOR3& v);
bool IsFinite(const D3DXMATRIX& m);

// The refusal line (level 3) of a float that is NaN or infinite:
// op + " : '" + field + "' is not a finite number in file : " + path.
void LogNotFinite(const TiXmlNode* node, const char* op, const std::string& field);

} // namespace SeaBattle
