#pragma once
// SQL as text: values in statements built by concatenation, and scripts.
#include <string>
#include <vector>

namespace velmora::db {

// Inner single quotes doubled (for text that its statement quotes itself).
std::string DobraAspas(const std::string& texto);
// The text as an SQL string literal: in single quotes, inner quotes doubled.
std::string Literal(const std::string& texto);

// Splits an SQL script into its statements: a statement ends with the line
// whose last non-blank character is ";" (which is dropped); blank lines and
// lines starting with "--" are skipped. No PSQL bodies, no "set term".
std::vector<std::string> SplitSqlScript(const std::string& script);

}   // namespace velmora::db
