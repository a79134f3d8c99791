#pragma once
// Numbers as result files carry them: lot numbers left-filled with zeros in
// file names, whole numbers checked before they stand unquoted in SQL, and
// the lot number as a 32-bit integer for the database.
#include <cstdint>
#include <string>
#include <string_view>
#include "platform/Error.h"

namespace velmora {

// Blanks and control characters trimmed; the last `width` characters of a
// longer value, a shorter one left-filled with "0".
std::string ZerosEsquerda(const std::string& value, int width);
// The text repeated; empty for a count of zero or less.
std::string Replica(const std::string& text, int count);

class ConversionError : public Error {
public:
    explicit ConversionError(const std::string& message) : Error(message) {}
    const char* TypeName() const noexcept override { return "EConvertError"; }
};
// A plain whole number as it stands in a result file: an optional minus sign
// and at least one digit, of any length, nothing around them.
bool IsWholeNumber(std::string_view text);
// The text (blanks trimmed, a "+" allowed) as a signed 32-bit integer;
// NotAnInteger otherwise.
int32_t ToInt32(const std::string& text);
// The conversion error of a text that is no integer, worded as the ERP's
// users have always read it.
ConversionError NotAnInteger(const std::string& text);

}   // namespace velmora
