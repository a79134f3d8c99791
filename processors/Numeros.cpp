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

std::string NumeroDaChave(std::string_view chave) {
    if (chave.size() == 48) chave.remove_prefix(4);
    if (chave.size() != 44) return "";
    for (char c : chave)
        if (c < '0' || c > '9') return "";
    std::string_view numero = chave.substr(25, 9);
    while (numero.size() > 1 && numero.front() == '0') numero.remove_prefix(1);
    return std::string(numero);
}

}   // namespace velmora
