#pragma once
// Values read from result files go into SQL text. A value that stands
// unquoted must be a plain whole number (optional minus sign and digits):
// anything else fails here, before the statement reaches the database, the
// same way the database's own conversion error would end the pass. Quoted
// values have their inner quotes doubled (db/Sql.h).
#include <string>

namespace velmora {

// Unquoted number, or the word null for an empty value.
std::string NumberOrNull(const std::string& text);
// Unquoted number as read (an empty value stays empty).
std::string NumberAsRead(const std::string& text);
// String literal, or the word null for an empty value.
std::string LiteralOrNull(const std::string& text);

}   // namespace velmora
