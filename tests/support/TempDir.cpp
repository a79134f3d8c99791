/*
 * Creates a uniquely named folder under the system temporary directory, opens it to every user and
 * removes it with its contents on destruction. Relative names pass through U8, so UTF-8 bytes
 * reach the file system intact on both platforms, and str() turns the folder back into UTF-8 text
 * with a native trailing separator.
 */
#include "tests/support/TempDir.h"
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace velmora::test {

namespace {

// True only where the native separator is a backslash; it picks the UTF-8 conversions at compile
// time.
constexpr bool kWindows = std::filesystem::path::preferred_separator == '\\';

}   // namespace

std::filesystem::path U8(const std::string& name) {
    if constexpr (kWindows) return std::filesystem::path(std::u8string(name.begin(), name.end()));
    else return std::filesystem::path(name);
}

TempDir::TempDir() {
    // A new name of its own: create_directory says whether it made the
    // folder, so a name another run took is never shared.
    std::mt19937_64 random{std::random_device{}()};
    // Up to 101 names are tried (tries 0 through 100) before giving up.
    for (int tries = 0;; ++tries) {
        std::ostringstream name;
        name << "velmora-" << std::hex << random();
        const std::filesystem::path candidate = std::filesystem::temp_directory_path() / name.str();
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            break;
        }
        if (tries == 100) throw std::runtime_error("no temporary folder could be made");
    }
    // A Firebird server running as its own user must reach databases here.
    std::filesystem::permissions(path_, std::filesystem::perms::all);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Errors are ignored so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::str() const {
    if constexpr (kWindows) {
        const std::u8string name = path_.u8string();
        return std::string(name.begin(), name.end()) + "\\";
    } else {
        return path_.string() + "/";
    }
}

std::string TempDir::Write(const std::string& relative, const std::string& content) const {
    const std::filesystem::path full = path_ / U8(relative);
    // Missing parent folders are created first, so "a/b/c.txt" can be written into an empty
    // folder.
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << content;
    return Native(relative);
}

std::string TempDir::Read(const std::string& relative) const {
    std::ifstream in(path_ / U8(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TempDir::Exists(const std::string& relative) const { return std::filesystem::exists(path_ / U8(relative)); }

}   // namespace velmora::test
