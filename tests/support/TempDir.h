#pragma once
// A real temporary folder of the test's own, removed with everything in it
// at the end; the same helper for the Linux and the Windows suites. Names
// and paths are UTF-8 text, in the form the program uses on the system at
// hand (native separators).
#include <filesystem>
#include <string>

namespace velmora::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Native path with a trailing separator.
    std::string str() const;
    // A name inside it ("Dados\x.ini" on Windows, "Dados/x.ini" too).
    std::string Native(const std::string& relative) const { return str() + relative; }
    // Writes a file (parents created) and returns its full path.
    std::string Write(const std::string& relative, const std::string& content) const;
    std::string Read(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

// A UTF-8 name as a path: on Windows a plain std::string would be read in
// the ANSI code page; elsewhere the bytes are the name.
std::filesystem::path U8(const std::string& name);

}   // namespace velmora::test
