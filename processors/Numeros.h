#pragma once
// Numbers as result files carry them: lot numbers left-filled with zeros in
// file names, whole numbers checked before they stand unquoted in SQL, and
// the lot number as a 32-bit integer for the database.
#include <cstdint>
#include <string>
#include <string_view>
#include "platform/Text.h"

namespace velmora {

// Blanks and control characters trimmed; the last `width` characters of a
// longer value, a shorter one left-filled with "0".
std::string ZerosEsquerda(const std::string& value, int width);
// The text repeated; empty for a count of zero or less.
std::string Replica(const std::string& text, int count);
// The MDF-e's number as its access key (the 44 digits, or "MDFe" and the 44)
// carries it in positions 26 to 34, without leading zeros; "" when the key
// has not that form.
std::string NumeroDaChave(std::string_view key);

// Whole numbers as result files carry them (see platform/Text.h).
using platform::IsWholeNumber;
using platform::NotAnInteger;
using platform::ToInt32;

}   // namespace velmora
