#include "platform/Journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/Paths.h"
#include "platform/backend/Journal.h"
#include "platform/posix/UniqueFd.h"

namespace velmora::platform {

namespace {

constexpr const char* kAppFolder = "velmoraMonitorMDFe";

}   // namespace

// Created 0600 before the logger opens it (so that it never exists with
// wider permissions), and tightened when an older run left it wider. A link
// or anything but a regular file in the file's place is refused: the logger
// then does not open it and the line is dropped.
void backend::PrepareJournalFile(const std::string& file) {
    // O_NONBLOCK: a FIFO in the file's place must not hold the monitor.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat status {};
    if (!fd || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        throw std::runtime_error("journal file refused: " + file);
    if ((status.st_mode & 07777) != 0600 && ::fchmod(fd.Get(), 0600) != 0)
        throw std::runtime_error("journal file refused: " + file);
}

// Rotated files left by an older run with wider permissions are tightened;
// one that cannot be is left for the rotation to push out.
void backend::TightenJournalFile(const std::string& file) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) return;
    if ((status.st_mode & 07777) != 0600) ::fchmod(fd.Get(), 0600);
}

// The programs the monitor starts (the printing tool, the updater) do not
// inherit the journal.
void backend::KeepFromChildren(std::FILE* stream) { ::fcntl(::fileno(stream), F_SETFD, FD_CLOEXEC); }

std::string journal::DefaultFolder() {
    // XDG: a relative XDG_STATE_HOME is invalid and ignored.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/" + kAppFolder;
    std::string home = HomeFolder();
    if (home.empty()) return {};
    return home + "/.local/state/" + kAppFolder;
}

}   // namespace velmora::platform
