#pragma once
// A file made new for what we are about to write, in a folder others may
// write as well (the shared update folder). It is created only when nothing
// of that name exists, a link included, and a link is never followed: a name
// planted in the folder beforehand cannot redirect our bytes elsewhere or
// have us write into someone else's file. Removed again unless kept.
#include <cstddef>
#include <memory>
#include <string>
#include "platform/Error.h"

namespace velmora::platform {

// The file could not be created: the name is taken (by a file, a folder or a
// link, dangling or not), the folder is missing, or we may not write there.
class FileCreateError : public Error {
public:
    using Error::Error;
    const char* TypeName() const noexcept override { return "EFCreateError"; }
};

// Writing, flushing to disk or closing the new file failed (a full disk).
class FileWriteError : public Error {
public:
    using Error::Error;
    const char* TypeName() const noexcept override { return "EWriteError"; }
};

class NewFile {
public:
    // Creates `path` (program form) with permissions rw-r--r-- (less what
    // the umask takes away). Throws FileCreateError.
    explicit NewFile(const std::string& path);
    // Unless Keep() was called, the file is removed, but only while its name
    // still leads to the file we created: whatever took its place since is
    // not ours to remove.
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    void Write(const void* data, std::size_t size);   // all of it, or FileWriteError
    void Sync();                                      // on disk, or FileWriteError
    void Close();                                     // FileWriteError when the close reports a failure
    // The file stays when this object goes (the caller renames it, say).
    void Keep() { kept_ = true; }
    const std::string& Path() const { return path_; }

private:
    struct Handle;       // the open file, as the back end holds it
    std::string path_;   // as given
    std::unique_ptr<Handle> handle_;
    bool kept_ = false;
};

}   // namespace velmora::platform
