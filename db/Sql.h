#pragma once
// SQL as text: values in statements built by concatenation.
#include <string>

namespace velmora::db {

// Inner single quotes doubled (for text that its statement quotes itself).
std::string DobraAspas(const std::string& text);
// The text as an SQL string literal: in single quotes, inner quotes doubled.
std::string Literal(const std::string& text);

}   // namespace velmora::db
