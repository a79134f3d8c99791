/*
 * Locates third-party files under the source tree and checks each Windows client library against a
 * SHA-256 fixed here before handing out its path. Sha256OfFile streams the file through OpenSSL's
 * EVP digest, WhyNoWindowsClient compares that hash with the one Describe gives, and
 * WindowsClientLibrary turns a non-empty reason into an exception.
 */
#include "tests/support/ThirdParty.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace velmora::test {
namespace {

struct ClientFile {
    const char* folder;
    const char* sha256;
};

ClientFile Describe(WindowsClient client) {
    switch (client) {
    case WindowsClient::Firebird406:
        return {"firebird-4.0.6-win32", "6d731a527350a7d3a6fa5f3116f132dcac6c0eb0738e1dee02e844459e497b73"};
    case WindowsClient::Firebird256:
        return {"firebird-2.5.6-win32", "9248b7ff5be6aba6877dd10969fb7f7a385daf14279e242a3172f02daf64d30a"};
    }
    // Reached only for a value outside the enum's named ones, since every named case returns.
    throw std::logic_error("unknown Windows client");
}

std::string ClientPath(WindowsClient client) {
    return std::string(VELMORA_SOURCE_DIR) + "/third_party/" + Describe(client).folder + "/fbclient.dll";
}

}   // namespace

std::string MdfeSchemaFolder() { return std::string(VELMORA_SOURCE_DIR) + "/third_party/mdfe-schemas/v3.00/"; }

std::string Sha256OfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return "";
    std::array<char, 64 * 1024> buffer;
    // The loop ends when a read falls short and sets failbit; gcount still counts the last partial
    // chunk, so a 70,000-byte file is hashed as 65,536 then 4,464 bytes.
    while (in) {
        in.read(buffer.data(), buffer.size());
        if (in.gcount() > 0 && EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(in.gcount())) != 1)
            return "";
    }
    // bad marks a real read error, as opposed to the expected end of file.
    if (in.bad()) return "";
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return "";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first, so a byte 0xa5 becomes "a5"; SHA-256's 32 bytes give 64 characters.
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0xf];
    }
    return text;
}

std::string WhyNoWindowsClient(WindowsClient client) {
    const std::string path = ClientPath(client);
    const std::string actual = Sha256OfFile(path);
    if (actual.empty()) return path + " is missing or unreadable";
    if (actual != Describe(client).sha256)
        return path + " is not the expected file (SHA-256 " + actual + ", expected " + Describe(client).sha256 + ")";
    return "";
}

std::string WindowsClientLibrary(WindowsClient client) {
    const std::string why = WhyNoWindowsClient(client);
    if (!why.empty()) throw std::runtime_error(why);
    return ClientPath(client);
}

}   // namespace velmora::test
