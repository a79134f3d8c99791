// What only the POSIX back end of the journal has: the XDG state folder, the
// permissions of its folder and files, links and other users' folders, a
// folder removed while the journal is open. The contract both back ends keep
// is in ../JournalTest.cpp.
#include "platform/Journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/platform/Helpers.h"
#include "tests/platform/JournalHelpers.h"
#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;
using Journal = JournalFixture;

TEST_F(Journal, AFolderThatGoesAwayWhileOpenDropsLinesQuietly) {
    TempDir dir;
    const fs::path folder = dir.path() / "some";
    journal::detail::OpenAt(folder.string(), 1024);
    journal::Write("first");
    fs::remove_all(folder);
    dir.Write("some", "a file now");   // rotation cannot make its files either
    for (int i = 0; i < 100; ++i) EXPECT_NO_THROW(journal::Write(std::string(100, 'y')));
    EXPECT_NO_THROW(journal::Close());
    EXPECT_EQ(dir.Read("some"), "a file now");
}

// The permissions without the file type bits.
unsigned Mode(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// No umask to hide what the code asks for: whatever is created with wider
// permissions shows.
class NoUmask {
public:
    NoUmask() : saved_(::umask(0)) {}
    ~NoUmask() { ::umask(saved_); }

private:
    mode_t saved_;
};

TEST_F(Journal, FolderAndFilesAreTheUsersAlone) {
    NoUmask noUmask;
    {
        // Made anew: private from the start, through every rotation.
        TempDir dir;
        const fs::path folder = dir.path() / "state" / "velmoraMonitorMDFe";
        journal::detail::OpenAt(folder.string(), 1024);
        for (int i = 0; i < 100; ++i) journal::Write(std::string(100, 'r'));
        EXPECT_EQ(Mode(folder), 0700u);
        EXPECT_EQ(FilesIn(folder),
                  (std::set<std::string>{"monitor.log", "monitor.1.log", "monitor.2.log", "monitor.3.log"}));
        for (const std::string& name : FilesIn(folder)) EXPECT_EQ(Mode(folder / name), 0600u) << name;
    }
    {
        // Left wide by an older run: tightened at open.
        TempDir dir;
        const fs::path folder = dir.path() / "j";
        dir.Write("j/monitor.log", "old\n");
        dir.Write("j/monitor.2.log", "older\n");
        fs::permissions(folder, fs::perms::all);
        fs::permissions(folder / "monitor.log", fs::perms::all);
        fs::permissions(folder / "monitor.2.log", fs::perms::owner_read | fs::perms::others_read);
        journal::OpenAt(folder.string());
        journal::Write("new");
        EXPECT_EQ(Mode(folder), 0700u);
        EXPECT_EQ(Mode(folder / "monitor.log"), 0600u);
        EXPECT_EQ(Mode(folder / "monitor.2.log"), 0600u);
        EXPECT_EQ(Lines(folder / "monitor.log").size(), 2u);
        journal::Close();

        // Gone while open: the next file made is private again.
        fs::remove_all(folder);
        journal::OpenAt(folder.string());
        fs::remove_all(folder);
        journal::detail::OpenAt(folder.string(), 1024);
        journal::Write("again");
        EXPECT_EQ(Mode(folder), 0700u);
        EXPECT_EQ(Mode(folder / "monitor.log"), 0600u);
    }
}

TEST_F(Journal, ALinkOrAnotherUsersFolderLeavesItClosed) {
    TempDir dir;
    // A link in the journal file's place is not followed to its target.
    dir.Write("alvo", "someone else's file");
    dir.Write("j/placeholder", "");
    fs::create_symlink(dir.path() / "alvo", dir.path() / "j/monitor.log");
    // A link in the folder's place.
    fs::create_directory(dir.path() / "real");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "ligada");
    for (const fs::path& folder : {dir.path() / "j", dir.path() / "ligada"}) {
        SCOPED_TRACE(folder);
        journal::OpenAt(folder.string());
        EXPECT_EQ(journal::Folder(), "");
        journal::Write("dropped");
    }
    EXPECT_EQ(dir.Read("alvo"), "someone else's file");
    EXPECT_TRUE(fs::is_empty(dir.path() / "real"));

    // A folder of another user is neither used nor changed.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    const fs::path theirs = dir.path() / "alheia";
    fs::create_directory(theirs);
    fs::permissions(theirs, fs::perms::all);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    journal::OpenAt(theirs.string());
    EXPECT_EQ(journal::Folder(), "");
    EXPECT_EQ(Mode(theirs), 0777u);
    EXPECT_TRUE(fs::is_empty(theirs));
}

TEST_F(Journal, DefaultFolderFollowsXdgStateHomeElseHome) {
    struct Case {
        std::optional<std::string> xdg;
        const char* expected;
    } cases[] = {
        {"/var/estado", "/var/estado/velmoraMonitorMDFe"},
        {std::nullopt, "/home/operador/.local/state/velmoraMonitorMDFe"},
        {"", "/home/operador/.local/state/velmoraMonitorMDFe"},
        {"relativo/estado", "/home/operador/.local/state/velmoraMonitorMDFe"},   // not absolute: ignored
    };
    ScopedEnv home("HOME", "/home/operador");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("(unset)"));
        ScopedEnv xdg("XDG_STATE_HOME", c.xdg);
        EXPECT_EQ(journal::DefaultFolder(), c.expected);
    }

    // Open() makes the whole path and writes there.
    TempDir dir;
    {
        ScopedEnv xdg("XDG_STATE_HOME", std::nullopt);
        ScopedEnv realHome("HOME", dir.str() + "casa");
        journal::Open();
        EXPECT_EQ(journal::Folder(), dir.str() + "casa/.local/state/velmoraMonitorMDFe");
    }
    {
        ScopedEnv xdg("XDG_STATE_HOME", dir.str() + "estado");
        journal::Open();   // opening again moves the journal
        EXPECT_EQ(journal::Folder(), dir.str() + "estado/velmoraMonitorMDFe");
        journal::Write("aqui");
    }
    EXPECT_EQ(Lines(dir.path() / "estado/velmoraMonitorMDFe/monitor.log").size(), 1u);
    EXPECT_EQ(Lines(dir.path() / "casa/.local/state/velmoraMonitorMDFe/monitor.log").size(), 0u);
}

}   // namespace
}   // namespace velmora::platform
