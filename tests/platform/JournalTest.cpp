// The journal on a real folder: lines with their local time, rotation to four
// files, folders it cannot write to, and where it goes by default; on
// Windows, a folder named as a Brazilian user's profile names it.
#ifndef _WIN32

#include "platform/Journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "tests/platform/Helpers.h"
#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::string LocalMinute(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// The journal is one per process: every test leaves it closed.
class Journal : public ::testing::Test {
protected:
    void TearDown() override { journal::Close(); }
};

TEST_F(Journal, EachLineLandsAtOnceWithItsLocalTimeToTheMillisecond) {
    // A zone far from UTC, so that a journal in UTC shows.
    ScopedEnv zone("TZ", "BRT3");
    tzset();
    TempDir dir;
    const fs::path folder = dir.path() / "state" / "velmoraMonitorMDFe";

    journal::Write("before it is open");   // dropped, and harmless
    const std::time_t before = std::time(nullptr);
    journal::OpenAt(folder.string());
    EXPECT_EQ(journal::Folder(), folder.string());
    journal::Write("Parado: Não foi possível ler o arquivo — 123-pro-rec.xml");
    journal::Write("Erro de banco:\r\nUnable to complete network request\n-Error reading data\n");
    const std::time_t after = std::time(nullptr);

    // Read while still open: nothing may wait in a buffer for a crash to lose.
    std::vector<std::string> lines = Lines(folder / "monitor.log");
    ASSERT_EQ(lines.size(), 2u);
    const std::regex timed(R"((\d{4}-\d\d-\d\d \d\d:\d\d):\d\d\.\d{3} (.*))");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(lines[0], parts, timed)) << lines[0];
    EXPECT_TRUE(parts[1] == LocalMinute(before) || parts[1] == LocalMinute(after)) << lines[0];
    EXPECT_EQ(parts[2], "Parado: Não foi possível ler o arquivo — 123-pro-rec.xml");
    ASSERT_TRUE(std::regex_match(lines[1], parts, timed)) << lines[1];
    // Line ends inside a text are shown, not obeyed: the entry stays one line.
    EXPECT_EQ(parts[2], "Erro de banco:\\x0d\\x0aUnable to complete network request\\x0a-Error reading data");

    journal::Close();
    EXPECT_EQ(journal::Folder(), "");
    journal::Write("after it closed");
    EXPECT_EQ(Lines(folder / "monitor.log").size(), 2u);

    // Opened again, it carries on in the same file.
    journal::OpenAt(folder.string());
    journal::Write("again");
    EXPECT_EQ(Lines(folder / "monitor.log").size(), 3u);
    tzset();
}

TEST_F(Journal, KeepsTheNewestLinesInFourFilesAtMost) {
    TempDir dir;
    const fs::path folder = dir.path() / "j";
    journal::detail::OpenAt(folder.string(), 4096);
    const int count = 2000;   // about 200 kB: dozens of rotations
    for (int i = 0; i < count; ++i) journal::Write("linha " + std::to_string(i) + " " + std::string(80, '.'));

    EXPECT_EQ(FilesIn(folder),
              (std::set<std::string>{"monitor.log", "monitor.1.log", "monitor.2.log", "monitor.3.log"}));
    // Oldest to newest, without a gap, ending with the last line written.
    std::vector<std::string> kept;
    for (const char* name : {"monitor.3.log", "monitor.2.log", "monitor.1.log", "monitor.log"}) {
        EXPECT_LE(fs::file_size(folder / name), 4096u) << name;
        for (std::string& line : Lines(folder / name)) kept.push_back(std::move(line));
    }
    ASSERT_GT(kept.size(), 100u);
    const std::regex numbered(R"(.* linha (\d+) \.+)");
    for (size_t i = 0; i < kept.size(); ++i) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(kept[i], parts, numbered)) << kept[i];
        EXPECT_EQ(std::stoi(parts[1]), count - static_cast<int>(kept.size() - i)) << kept[i];
    }
}

TEST_F(Journal, RotatesAtAboutOneMegabyteByDefault) {
    TempDir dir;
    journal::OpenAt(dir.str());
    const std::string line(1000, 'x');
    for (int i = 0; i < 4500; ++i) journal::Write(line);   // about 4.5 MB

    EXPECT_EQ(FilesIn(dir.path()),
              (std::set<std::string>{"monitor.log", "monitor.1.log", "monitor.2.log", "monitor.3.log"}));
    for (const char* name : {"monitor.1.log", "monitor.2.log", "monitor.3.log"}) {
        EXPECT_GT(fs::file_size(dir.path() / name), 1000u * 1000u) << name;
        EXPECT_LE(fs::file_size(dir.path() / name), 1024u * 1024u) << name;
    }
}

TEST_F(Journal, AFolderItCannotWriteToLeavesItClosedAndSilent) {
    // Tests run as root, for whom permissions are no obstacle: a regular
    // file stands where the folder (or the journal file) should be.
    TempDir dir;
    dir.Write("bloqueio", "a file, not a folder");
    dir.Write("pasta/monitor.log/x", "a folder where the journal file goes");
    for (const std::string& folder : {dir.str() + "bloqueio", dir.str() + "bloqueio/sub", dir.str() + "pasta"}) {
        SCOPED_TRACE(folder);
        EXPECT_NO_THROW(journal::OpenAt(folder));
        EXPECT_EQ(journal::Folder(), "");
        EXPECT_NO_THROW(journal::Write("dropped"));
    }
    EXPECT_EQ(dir.Read("bloqueio"), "a file, not a folder");
}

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

// The text part of the only line of the journal in `folder`.
std::string OnlyText(const fs::path& folder) {
    std::vector<std::string> lines = Lines(folder / "monitor.log");
    if (lines.size() != 1) {
        ADD_FAILURE() << lines.size() << " lines";
        return "";
    }
    const std::string& line = lines[0];
    const size_t stamp = std::string("2024-01-01 00:00:00.000 ").size();
    return line.size() < stamp ? "" : line.substr(stamp);
}

// The text one journal line shows for `written`, in a journal of its own.
std::string ShownFor(const std::string& written) {
    TempDir dir;
    journal::OpenAt(dir.str());
    journal::Write(written);
    journal::Close();
    return OnlyText(dir.path());
}

// Past its 10,000 lines the told-once memory forgets its oldest line, one
// at a time: the others are not all told again at once.
TEST_F(Journal, WriteOnceForgetsItsOldestLinesOneAtATime) {
    TempDir dir;
    journal::OpenAt(dir.str());
    for (int i = 0; i <= 10000; ++i) journal::WriteOnce("deixado " + std::to_string(i));
    journal::WriteOnce("deixado 5000");   // still remembered
    journal::WriteOnce("deixado 10000");
    journal::WriteOnce("deixado 0");   // the oldest, forgotten
    journal::Close();
    std::string log;
    for (const auto& entry : fs::directory_iterator(dir.path())) log += dir.Read(entry.path().filename().string());
    auto times = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            n += at + text.size() < log.size() && (log[at + text.size()] == '\n' || log[at + text.size()] == '\r');
        return n;
    };
    EXPECT_EQ(times(" deixado 5000"), 1u);
    EXPECT_EQ(times(" deixado 10000"), 1u);
    EXPECT_EQ(times(" deixado 0"), 2u);
}

TEST_F(Journal, WriteOnceTellsALineOnceWhileTheJournalIsOpen) {
    TempDir dir;
    journal::OpenAt(dir.str());
    for (int pass = 0; pass < 3; ++pass) {
        journal::WriteOnce("arquivo deixado em Retorno: ilegivel");
        journal::Write("passagem");
    }
    journal::WriteOnce("outro arquivo deixado");
    // Opened again (the next run of the program): told again.
    journal::OpenAt(dir.str());
    journal::WriteOnce("arquivo deixado em Retorno: ilegivel");
    journal::Close();
    std::vector<std::string> texts;
    for (const std::string& line : Lines(dir.path() / "monitor.log")) texts.push_back(line.substr(24));
    EXPECT_EQ(texts,
              (std::vector<std::string>{"arquivo deixado em Retorno: ilegivel", "passagem", "passagem", "passagem",
                                        "outro arquivo deixado", "arquivo deixado em Retorno: ilegivel"}));
}

TEST_F(Journal, ControlCharactersAndBrokenUtf8AreShownAsEscapesNotObeyed) {
    struct Case {
        const char* name;
        std::string written, shown;
    } cases[] = {
        {"terminal escapes in a rejection reason", "xMotivo: \x1b[2J\x1b]0;titulo\x07Rejeicao",
         R"(xMotivo: \x1b[2J\x1b]0;titulo\x07Rejeicao)"},
        {"a line end that fakes an entry", "arquivo a.xml\r\n2024-01-01 00:00:00.000 fim: &Sair",
         R"(arquivo a.xml\x0d\x0a2024-01-01 00:00:00.000 fim: &Sair)"},
        {"tab, DEL and NUL",
         std::string("a\tb\x7f"
                     "c\0d",
                     7),
         R"(a\x09b\x7fc\x00d)"},
        {"C1 control and line separator",
         "a\xc2\x9b"
         "31mb\xe2\x80\xa8"
         "c",
         R"(a\xc2\x9b31mb\xe2\x80\xa8c)"},
        // A right-to-left override makes "exe.lmx" read as "xml.exe"; the
        // isolates hide what they enclose. A left-to-right mark (U+200E)
        // changes no order and stays.
        {"bidirectional controls",
         "a\xe2\x80\xae"
         "exe.lmx\xe2\x80\xac b\xe2\x81\xa6"
         "c\xe2\x81\xa9 \xe2\x80\x8e\xe2\x80\xaa\xe2\x81\xa8",
         R"(a\xe2\x80\xaeexe.lmx\xe2\x80\xac b\xe2\x81\xa6c\xe2\x81\xa9 )"
         "\xe2\x80\x8e"
         R"(\xe2\x80\xaa\xe2\x81\xa8)"},
        {"multibyte text stays", "Não foi possível — ação ✓ \xf0\x9f\x98\x80",
         "Não foi possível — ação ✓ \xf0\x9f\x98\x80"},
        {"Windows paths keep their backslashes", R"(X:\Retorno\x1b\Erro\)", R"(X:\Retorno\x1b\Erro\)"},
        {"Latin-1 bytes", "Rejei\xe7\xe3o", R"(Rejei\xe7\xe3o)"},
        {"stray continuation, overlong, surrogate",
         "a\x80"
         "b\xc0\xaf"
         "c\xed\xa0\x80",
         R"(a\x80b\xc0\xafc\xed\xa0\x80)"},
        {"a character cut short at the end", "fim \xe2\x80", R"(fim \xe2\x80)"},
        {"line ends at the very end are dropped", "ok\r\n\n", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownFor(c.written), c.shown);
    }
}

TEST_F(Journal, AVeryLongTextIsCutBetweenCharactersWithAMarker) {
    const std::string marker = "… (cortado)";
    struct Case {
        const char* name;
        std::string written;
        std::string keptUnit;   // what the kept part is made of
    } cases[] = {
        {"plain", std::string(100000, 'a'), "a"},
        {"two-byte characters",
         "a" +
             [] {
                 std::string text;
                 for (int i = 0; i < 5000; ++i) text += "ç";
                 return text;
             }(),
         "ç"},
        {"four-byte characters",
         [] {
             std::string text;
             for (int i = 0; i < 3000; ++i) text += "\xf0\x9f\x98\x80";
             return text;
         }(),
         "\xf0\x9f\x98\x80"},
        {"escapes", std::string(3000, '\x1b'), "\\x1b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = ShownFor(c.written);
        EXPECT_LE(text.size(), 4096u);
        EXPECT_GT(text.size(), 4096u - marker.size() - 8);
        ASSERT_GT(text.size(), marker.size());
        EXPECT_EQ(text.substr(text.size() - marker.size()), marker);
        std::string kept = text.substr(0, text.size() - marker.size());
        if (kept.size() % c.keptUnit.size() == 1 && kept[0] == 'a') kept.erase(0, 1);
        ASSERT_EQ(kept.size() % c.keptUnit.size(), 0u) << "cut inside a character or an escape";
        for (size_t i = 0; i < kept.size(); i += c.keptUnit.size())
            ASSERT_EQ(kept.compare(i, c.keptUnit.size(), c.keptUnit), 0) << "at " << i;
    }

    // A text of exactly 4096 bytes is whole.
    TempDir dir;
    journal::OpenAt(dir.str());
    journal::Write(std::string(4096, 'b'));
    journal::Close();
    EXPECT_EQ(OnlyText(dir.path()), std::string(4096, 'b'));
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

#else   // the Win32 back end

#include <gtest/gtest.h>

#include <string>

#include "platform/Journal.h"
#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

// The folder as a Brazilian user's profile names it: the journal opens it by
// its wide name, and a line's control characters are shown, not obeyed.
TEST(Journal, WritesItsLinesIntoAFolderWithAccentsAndEscapesControlCharacters) {
    test::TempDir dir;
    for (const std::string folder : {"diario", "Di\xC3\xA1rio Jo\xC3\xA3o"}) {
        SCOPED_TRACE(folder);
        journal::OpenAt(dir.str() + folder);
        EXPECT_NE(journal::Folder(), "");
        journal::Write("arquivo 1-sit.xml: aceito \x1b[31m");
        journal::Close();
        const std::string log = dir.Read(folder + "\\monitor.log");
        EXPECT_NE(log.find("arquivo 1-sit.xml: aceito \\x1b[31m"), std::string::npos) << log;
    }
}

}   // namespace
}   // namespace velmora::platform

#endif
