#pragma once
// A folder of a Windows test's own under the temporary folder, removed when
// it goes, with its paths in the form the program uses on Windows (native,
// UTF-8).
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/win32/Wide.h"

namespace velmora::test {

// A UTF-8 name as a path (a plain std::string would be read in the ANSI code
// page on Windows).
inline std::filesystem::path U8(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "velmora-") {
        std::mt19937_64 random{std::random_device{}()};
        path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, ending in "\".
    std::string str() const { return platform::win32::Narrow(path_.wstring()) + "\\"; }
    // A name inside it ("Dados\x.ini" too).
    std::string Native(const std::string& name) const { return str() + name; }
    // Writes a file (and the folders it needs); its native path.
    std::string Write(const std::string& name, const std::string& content) const {
        std::filesystem::create_directories((path_ / U8(name)).parent_path());
        std::ofstream(path_ / U8(name), std::ios::binary) << content;
        return Native(name);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / U8(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}   // namespace velmora::test
