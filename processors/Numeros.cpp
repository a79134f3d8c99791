#include "processors/Numeros.h"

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

}   // namespace velmora
