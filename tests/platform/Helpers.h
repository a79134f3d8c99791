#pragma once
// Small helpers of the platform tests, where the two systems make a thing
// their own way: a link, another program holding a file. The tests
// themselves are one body for both suites; the rows that differ read
// kWindows.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#ifdef _WIN32
#include "platform/win32/Wide.h"   // windows.h without its min and max

#include <fstream>
#include <memory>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#endif

#include "tests/support/ScopedEnv.h"

namespace velmora::test {

// Windows' file names ignore letter case; a Linux folder holds names that
// differ only in it.
inline constexpr bool kWindows = std::filesystem::path::preferred_separator == '\\';

// `when` in the local time of this process's zone.
inline std::tm LocalTm(std::time_t when) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    return local;
}

// Polls `done` until it holds or `limit` has passed; tells which.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

#ifdef _WIN32

// A link to a folder. Wine makes no link of its own (CreateSymbolicLinkW
// reports success and makes nothing), but shows one made on the Linux side,
// as a Samba share may hold it, as a reparse point. The link is made there by
// ln, started as the Unix program it is; Wine gives no handle for such a
// process, so the link is waited for.
inline bool MakeFolderLink(const std::filesystem::path& target, const std::filesystem::path& at) {
    using UnixName = char*(__cdecl*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return false;
    auto toUnix = [&](const std::filesystem::path& path) -> std::wstring {
        char* name = unixName(path.wstring().c_str());
        if (!name) return {};
        std::wstring wide(name, name + std::char_traits<char>::length(name));   // the temporary tree is ASCII
        ::HeapFree(::GetProcessHeap(), 0, name);
        return wide;
    };
    const std::wstring from = toUnix(target);
    const std::wstring folder = toUnix(at.parent_path());
    if (from.empty() || folder.empty()) return false;
    std::wstring commandLine = L"/bin/ln -s \"" + from + L"\" \"" + folder + L"/" + at.filename().wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(L"Z:\\bin\\ln", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return false;
    if (process.hThread) ::CloseHandle(process.hThread);
    if (process.hProcess) ::CloseHandle(process.hProcess);
    return WaitUntil([&] { return ::GetFileAttributesW(at.wstring().c_str()) != INVALID_FILE_ATTRIBUTES; });
}

// A link to a file: none to be had under Wine, which shows a link to a file
// made on its share as the file itself, not as a reparse point. The rows of a
// linked file are Linux's alone there.
inline bool MakeFileLink(const std::filesystem::path&, const std::filesystem::path&) { return false; }

// Another program holding `path` open, for writing or for reading only.
class OtherProgramHolds {
public:
    OtherProgramHolds(const std::filesystem::path& path, bool writing)
        : file_(writing ? std::make_unique<std::fstream>(path, std::ios::in | std::ios::out | std::ios::app)
                        : std::make_unique<std::fstream>(path, std::ios::in)) {}
    bool Holding() const { return file_->is_open(); }

private:
    std::unique_ptr<std::fstream> file_;
};

#else

inline bool MakeFolderLink(const std::filesystem::path& target, const std::filesystem::path& at) {
    std::error_code error;
    std::filesystem::create_directory_symlink(target, at, error);
    return !error;
}

inline bool MakeFileLink(const std::filesystem::path& target, const std::filesystem::path& at) {
    std::error_code error;
    std::filesystem::create_symlink(target, at, error);
    return !error;
}

// Another program holding `path` with a record lock for writing or for
// reading, what a writer or a reader of the marker takes under POSIX. The
// lock is taken in a child process, because POSIX record locks belong to a
// process and never conflict with the process's own.
class OtherProgramHolds {
public:
    OtherProgramHolds(const std::filesystem::path& path, bool writing) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            int fd = open(path.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = writing ? F_WRLCK : F_RDLCK;
            lock.l_whence = SEEK_SET;
            char ok = fd >= 0 && fcntl(fd, F_SETLKW, &lock) == 0 ? '1' : '0';
            (void)!write(ready[1], &ok, 1);
            char ignored;
            (void)!read(release[0], &ignored, 1);   // until the test closes its end
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        releaseFd_ = release[1];
        char ok = '0';
        holding_ = read(ready[0], &ok, 1) == 1 && ok == '1';
        close(ready[0]);
    }
    ~OtherProgramHolds() {
        if (pid_ <= 0) return;
        close(releaseFd_);
        waitpid(pid_, nullptr, 0);
    }
    OtherProgramHolds(const OtherProgramHolds&) = delete;
    OtherProgramHolds& operator=(const OtherProgramHolds&) = delete;
    bool Holding() const { return holding_; }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool holding_ = false;
};

#endif

}   // namespace velmora::test
