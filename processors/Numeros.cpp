/*
 * Text helpers for the numbers that result names and access keys carry.
 */
#include "processors/Numeros.h"

#include "platform/Text.h"

namespace velmora {

std::string ZerosEsquerda(const std::string& value, int width) {
    std::string text = platform::Trim(value);
    size_t length = platform::Utf8Length(text);
    size_t target = width > 0 ? static_cast<size_t>(width) : 0;
    // A longer value keeps its rightmost characters: "1234567" at width 4 gives "4567".
    if (length > target) return platform::Utf8Right(text, target);
    return Replica("0", static_cast<int>(target - length)) + text;
}

std::string Replica(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

std::string NumeroDaChave(std::string_view key) {
    if (key.size() == 48) key.remove_prefix(4);
    if (key.size() != 44) return "";
    for (char c : key)
        if (c < '0' || c > '9') return "";
    // Zero-based offset 25 holds the 9 number digits. The loop keeps at least one digit, so
    // "000000000" gives "0".
    std::string_view number = key.substr(25, 9);
    while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
    return std::string(number);
}

}   // namespace velmora
