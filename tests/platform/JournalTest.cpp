// The journal on a real folder, the same on both systems: lines with their
// local time, rotation to four files, a folder it cannot write to, what a
// line shows of its text. What only POSIX has (the XDG state folder, the
// permissions, links, a folder removed while open) is in posix/.
#include "platform/Journal.h"

#include <gtest/gtest.h>
#include <spdlog/details/os.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "tests/platform/Helpers.h"
#include "tests/platform/JournalHelpers.h"
#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

using test::kWindows;
using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;
using Journal = JournalFixture;

TEST_F(Journal, EachLineLandsAtOnceWithItsLocalTimeToTheMillisecond) {
    // A zone far from UTC, so that a journal in UTC shows (under Wine the
    // zone is the Linux side's, which the test cannot change).
    ScopedEnv zone("TZ", kWindows ? std::optional<std::string>() : "BRT3");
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

// The folder as a Brazilian user's profile names it: the journal opens it by
// its wide name on Windows, by its bytes on Linux.
TEST_F(Journal, WritesItsLinesIntoAFolderWithAccents) {
    TempDir dir;
    for (const std::string folder : {"diario", "Di\xC3\xA1rio Jo\xC3\xA3o"}) {
        SCOPED_TRACE(folder);
        journal::OpenAt(dir.str() + folder);
        EXPECT_NE(journal::Folder(), "");
        journal::Write("arquivo 1-sit.xml: aceito");
        journal::Close();
        EXPECT_NE(dir.Read(folder + "/monitor.log").find("arquivo 1-sit.xml: aceito"), std::string::npos);
    }
}

// spdlog and fmt come header-only (in the Windows build from Debian's
// headers, through the build's staging folder); the journal's lines are
// UTF-8 and must reach the file byte for byte, whatever the C runtime's text
// mode or code page would make of them.
TEST(JournalLibrary, WritesUtf8LinesByteForByte) {
    TempDir dir;
    const std::string line = "Emiss\xC3\xA3o n\xC2\xBA 5: a\xC3\xA7\xC3\xA3o conclu\xC3\xAD"
                             "da \xE2\x82\xAC";
    {
        spdlog::logger logger(
            "portable", std::make_shared<spdlog::sinks::basic_file_sink_st>((dir.path() / "journal.log").native()));
        logger.set_pattern("%v");
        logger.info(line);
        logger.info("{} {}", 104, "Lote processado");
        logger.flush();
    }
    const std::string eol = spdlog::details::os::default_eol;
    EXPECT_EQ(dir.Read("journal.log"), line + eol + "104 Lote processado" + eol);
}

}   // namespace
}   // namespace velmora::platform
