#include "processors/Numeros.h"

#include <charconv>

#include "platform/Text.h"

namespace velmora {

std::string ZerosEsquerda(const std::string& value, int width) {
    std::string text = platform::Trim(value);
    size_t length = platform::Utf8Length(text);
    size_t target = width > 0 ? static_cast<size_t>(width) : 0;
    if (length > target) return platform::Utf8Right(text, target);
    return Replica("0", static_cast<int>(target - length)) + text;
}

std::string Replica(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

bool IsWholeNumber(std::string_view text) {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

int32_t ToInt32(const std::string& text) {
    const std::string trimmed = platform::Trim(text);
    std::string_view digits = trimmed;
    if (!digits.empty() && digits[0] == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits[0] == '-') throw NotAnInteger(text);
    }
    int32_t value = 0;
    if (IsWholeNumber(digits)) {
        const char* end = digits.data() + digits.size();
        const auto [stop, error] = std::from_chars(digits.data(), end, value);
        if (error == std::errc() && stop == end) return value;
    }
    throw NotAnInteger(text);
}

ConversionError NotAnInteger(const std::string& text) {
    return ConversionError("'" + text + "' is not a valid integer value");
}

}   // namespace velmora
