// What only the POSIX back end of the single-instance marker has: the
// user's private runtime folder, the holder's process id in the file, other
// processes and a killed holder, links, FIFOs and other users' files. The
// contract both back ends keep is in ../SingleInstanceTest.cpp.
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/platform/Helpers.h"
#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

// lstat reports a link's own mode rather than its target's, and the 07777 mask keeps the
// permission, setuid, setgid and sticky bits, so a result like 0600 compares exactly.
unsigned Mode(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whatever an earlier run left in the file, whether empty, binary noise, a pid past any live one,
// or even this live process's pid, the lock is taken: only a lock actually held by someone counts,
// never the file's text.
TEST(InstanceLock, AFileLeftBehindNeverKeepsTheNextStartOut) {
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"garbage", std::string("\x00\xff\x1b[2J não é um pid\n", 23)},
        {"a process id that is gone", "2147483646\nvelmoraMonitorMDFe\nestacao01\n"},
        // A live process that is not a monitor (the kind of pid a reused
        // number leaves behind): only a held lock counts.
        {"a live process's id", std::to_string(::getpid()) + "\nvelmoraMonitorMDFe\n" + "estacao01\n"},
    };
    // Each case gets a fresh folder, so the previous case's acquired lock cannot affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Write("velmora.lock", c.content);
        InstanceLock lock(path);
        EXPECT_TRUE(lock.TryAcquire());
        EXPECT_TRUE(lock.Held());
        // The file now names its holder.
        EXPECT_EQ(Read(path), std::to_string(::getpid()) + "\n");
        EXPECT_EQ(Mode(path), 0600u);
    }
}

// Another process meets the held lock as this one does.
TEST(InstanceLock, AnotherProcessFindsItHeld) {
    TempDir dir;
    const std::string path = dir.str() + "velmora.lock";
    InstanceLock first(path);
    ASSERT_TRUE(first.TryAcquire());
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child tries its own InstanceLock on the same path and exits 0 when refused. _exit skips
    // destructors, so the child never releases or removes anything belonging to the parent.
    if (child == 0) {
        InstanceLock other(path);
        ::_exit(other.TryAcquire() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process took the lock";
}

TEST(InstanceLock, ALockHeldByAProcessThatWasKilledIsFree) {
    TempDir dir;
    const std::string path = dir.str() + "velmora.lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through the pipe only after TryAcquire, so the parent's checks below start
    // only while the lock is really held. It then pauses until it is killed.
    if (child == 0) {
        InstanceLock held(path);
        char yes = held.TryAcquire() ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = ::write(ready[1], &yes, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'y');
    InstanceLock next(path);
    // Refused while the holder lives. After SIGKILL the file still names the dead child, yet the
    // same lock object now succeeds on a retry, because the held lock ended with its process.
    EXPECT_FALSE(next.TryAcquire());
    ::kill(child, SIGKILL);   // no chance to clean up
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(Read(path), std::to_string(child) + "\n");
    EXPECT_TRUE(next.TryAcquire());
}

TEST(InstanceLock, RefusesALinkAFifoOrAnotherUsersFile) {
    TempDir dir;
    dir.Write("alvo", "someone else's file");
    fs::create_symlink(dir.path() / "alvo", dir.path() / "ligada.lock");
    fs::create_symlink(dir.path() / "nada", dir.path() / "solta.lock");   // dangling: not created through
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.lock").c_str(), 0600), 0);
    // Each of these, a link to an existing file, a dangling link and a FIFO, throws
    // InstanceLockUnavailable and stays unheld. The checks after the loop show the link target was
    // not rewritten and the dangling target was not created.
    for (const char* name : {"ligada.lock", "solta.lock", "fifo.lock"}) {
        SCOPED_TRACE(name);
        InstanceLock lock(dir.str() + name);
        EXPECT_THROW(lock.TryAcquire(), InstanceLockUnavailable);
        EXPECT_FALSE(lock.Held());
    }
    EXPECT_EQ(Read(dir.path() / "alvo"), "someone else's file");
    EXPECT_FALSE(fs::exists(dir.path() / "nada"));

    // chown to uid 65534 needs root. A lock file owned by another uid is refused the same way as
    // the links and the FIFO.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
    const std::string theirs = dir.Write("alheio.lock", "");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    InstanceLock lock(theirs);
    EXPECT_THROW(lock.TryAcquire(), InstanceLockUnavailable);
}

TEST(InstanceLock, LivesInThePrivateRuntimeFolderElseInAPrivateFolderUnderHome) {
    TempDir dir;
    const fs::path runtime = dir.path() / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path open = dir.path() / "aberta";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);   // as /tmp
    const std::string home = dir.str() + "casa";
    const std::string underHome = home + "/.local/state/velmoraMonitorMDFe";

    // XDG_RUNTIME_DIR is used only when it is set, non-empty, absolute, existing and private.
    // Every other case falls back to $HOME/.local/state/<name>, which is created with mode 0700.
    struct Case {
        const char* name;
        std::optional<std::string> runtime;
        std::string expected;
    } cases[] = {
        {"private runtime folder", runtime.string(), runtime.string()},
        {"none", std::nullopt, underHome},
        {"empty", "", underHome},
        {"relative", "runtime", underHome},
        {"missing", (dir.path() / "nada").string(), underHome},
        {"open to everyone, as /tmp", open.string(), underHome},
    };
    ScopedEnv homeEnv("HOME", home);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(InstanceFolder("velmoraMonitorMDFe"), c.expected);
    }
    EXPECT_EQ(Mode(underHome), 0700u);
    // The world-writable sticky folder was rejected without anything being created in it.
    EXPECT_TRUE(fs::is_empty(open));

    // A private folder under the home that an older run left wider is
    // tightened; another user's is not used.
    fs::permissions(underHome, fs::perms::all, fs::perm_options::replace);
    {
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", std::nullopt);
        EXPECT_EQ(InstanceFolder("velmoraMonitorMDFe"), underHome);
        EXPECT_EQ(Mode(underHome), 0700u);
        ScopedEnv noHome("HOME", "relativa");
        EXPECT_EQ(InstanceFolder("velmoraMonitorMDFe"), "");
    }
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    // Once both the runtime folder and the home fallback belong to another uid, neither is used
    // and the result is empty.
    ASSERT_EQ(::chown(runtime.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(underHome.c_str(), 65534, 65534), 0);
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.string());
    EXPECT_EQ(InstanceFolder("velmoraMonitorMDFe"), "");
}

}   // namespace
}   // namespace velmora::platform
