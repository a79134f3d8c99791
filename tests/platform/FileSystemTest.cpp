// The file-system service, the same contract on both back ends: the Linux
// suite and the Windows one under Wine build this file. What is checked the
// same way on both comes first; what only one system can show (links,
// FIFOs and locks made the POSIX way; Win32's own handles and names) follows
// under that system's name.
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Journal.h"
#include "platform/Text.h"
#include "platform/backend/FileSystem.h"
#include "processors/Pastas.h"
#include "tests/support/TempDir.h"

#ifdef _WIN32
#include <cstdlib>

#include "platform/win32/Wide.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/platform/Helpers.h"
#include "tests/support/FileTimes.h"
#endif

namespace velmora::platform {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Where the two systems differ, a row says so: Windows' file names ignore
// letter case, a Linux folder holds names that differ only in it.
constexpr bool kWindows = fs::path::preferred_separator == '\\';

TEST(MatchesMask, WildcardsCoverTheWholeNameIgnoringCase) {
    struct Case {
        std::string name, mask;
        bool matches;
    } cases[] = {
        {"MDFe35150312345678000199580010000000011000000019-num-lot.xml", "MDFe*-num-lot.xml*", true},
        {"mdfe35150312345678000199580010000000011000000019-NUM-LOT.XML", "MDFe*-num-lot.xml*", true},
        {"MDFe123-num-lot.xml.bak", "MDFe*-num-lot.xml*", true},   // the trailing * takes the rest
        {"xMDFe123-num-lot.xml", "MDFe*-num-lot.xml*", false},     // the mask starts at the name's start
        {"MDFe-num-lot.xml", "MDFe*-num-lot.xml*", true},          // * may be empty
        {"MDFe123-num-lot.xm", "MDFe*-num-lot.xml*", false},
        {"000000000000123-pro-rec.xml", "*-pro-rec.xml*", true},
        {"000000000000123-sit.xml.old", "*-sit.xml*", true},
        {"mdfe123-eve.xml", "MDFe*-eve.xml*", true},
        {"000000000000123-pro-rec.err", "*-rec.err*", true},   // the overlap of the two error masks
        {"000000000000123-pro-rec.err", "*-pro-rec.err*", true},
        {"000000000000123-rec.err", "*-pro-rec.err*", false},
        {"123-MDFE.ERR", "*mdfe.err*", true},
        {"123-env-loterps.err", "*env-loterps.err*", true},
        {"123-eve.err", "*-eve.err*", true},
        {"123-eve.er", "*-eve.err*", false},
        {"a-b-c-eve.err-x", "*-eve.err*", true},   // backtracking over repeated parts
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"a\xC3\xA7\xC3\xA3o.xml", "A?\xC3\x83O.XML", true},   // "?" is one character, accents fold
        {"anything", "*", true},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"velmoraAtualizador.EXE", "*.exe", true},
        {"41261212345678000199580010000001231123456787-pro-rec.xml", "*-pro-rec.xml", true},
        {"41261212345678000199580010000001231123456787-rec.xml", "*-pro-rec.xml", false},
        {"123-PRO-REC.XML", "*-pro-rec.xml", true},
        {"A\xC3\x87\xC3\x83O-sit.xml", "a\xC3\xA7\xC3\xA3o-*.xml", true},   // AÇÃO against ação
        {"1-sit.xml.tmp", "*-sit.xml", false},                              // the mask covers the whole name
        {"x1-sit.xml", "*-sit.xml", true},
        {"", "*", true},
        {"", "?", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"\xC3\xA9", "?", true},   // one character, two bytes
        {"a.b.c", "*.*", true},
        {"aaa", "*a*a*a*", true},   // backtracking to the last star
        {"aa", "*a*a*a*", false},
        {"\xC3\x97", "\xC3\xB7", false},   // × is no letter of ÷
    };
    for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

TEST(FileNames, OnlyWhatWindowsCouldNameIsAFileName) {
    struct Case {
        std::string name;
        bool allowed;
    } cases[] = {
        {"41261212345678000199580010000001231123456787-sit.xml", true},
        {"a\xC3\xA7\xC3\xA3o com espa\xC3\xA7o.xml", true},
        {".oculto", true},
        {"", false},
        {"..\\Erro\\x.xml", false},
        {"a/b.xml", false},
        {"C:x.xml", false},
        {"*.xml", false},
        {"a?.xml", false},
        {"\"a\".xml", false},
        {"<a>.xml", false},
        {"a|b.xml", false},
        {"a\tb.xml", false},
        {std::string("a\x01.xml"), false},
        // Names Windows reads as others, or as a device.
        {"a.xml.", false},
        {"a.xml ", false},
        {"CON.xml", false},
        {"com9.-sit.xml", false},
        {"console.xml", true},
        {"a\xE7.xml", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWindowsFileName(c.name), c.allowed) << c.name;
}

TEST(FileNames, ArrivingFileTakesANumberedNameAndListingsSortIgnoringCase) {
    struct Case {
        std::string name;
        int number;
        std::string numbered;
    } cases[] = {
        {"123-sit.xml", 2, "123-sit.2.xml"},
        {"a.b.xml", 3, "a.b.3.xml"},
        {"semextensao", 2, "semextensao.2"},
        {".oculto", 2, ".oculto.2"},
    };
    for (const auto& c : cases) EXPECT_EQ(backend::NumberedName(c.name, c.number), c.numbered) << c.name;

    std::vector<std::string> names = {"b.xml",           "a.xml",    "A\xC3\xA7\xC3\xA3o.xml",
                                      "\xC3\x81GUA.xml", "acao.xml", "A.xml"};
    backend::SortAsListed(names);
    const std::vector<std::string> listed = {"A.xml", "a.xml",          "acao.xml", "A\xC3\xA7\xC3\xA3o.xml",
                                             "b.xml", "\xC3\x81GUA.xml"};
    EXPECT_EQ(names, listed);
}

TEST(Files, ListingsHoldPlainMatchingFilesInOrderIgnoringCase) {
    TempDir dir;
    for (const char* name : {"b-sit.xml", "A-sit.xml", "c-SIT.XML.old", "x.txt", "a-sit.xmlx"})
        dir.Write(std::string("Retorno/") + name, "x");
    fs::create_directories(dir.path() / "Retorno" / "pasta-sit.xml");
    // "*-sit.xml*" covers the whole name: "a-sit.xmlx" matches through the
    // last "*", and a folder is never a result.
    EXPECT_EQ(ListFiles(dir.str() + "Retorno\\", "*-sit.xml*"),
              (std::vector<std::string>{"A-sit.xml", "a-sit.xmlx", "b-sit.xml", "c-SIT.XML.old"}));
    EXPECT_EQ(ListFiles(dir.str() + "Retorno\\", "*.xml"), (std::vector<std::string>{"A-sit.xml", "b-sit.xml"}));
    EXPECT_THROW(ListFiles(dir.str() + "semRetorno\\", "*"), Error);
}

TEST(Files, AMoveNeverReplacesAndTheArrivingFileTakesAFreeName) {
    TempDir dir;
    dir.Write("Retorno/OK/MDFe1-eve.xml", "inclusao");
    struct Case {
        const char* arriving;
        const char* content;
        const char* gets;
    } cases[] = {
        {"MDFe1-eve.xml", "encerramento", "MDFe1-eve.2.xml"},
        {"mdfe1-EVE.xml", "cancelamento", kWindows ? "mdfe1-EVE.3.xml" : "mdfe1-EVE.xml"},
        {"novo-sit.xml", "primeiro", "novo-sit.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arriving);
        const std::string from = dir.Write(std::string("Retorno/") + c.arriving, c.content);
        EXPECT_EQ(MoveFileKeepingBoth(from, dir.str() + "Retorno\\OK\\" + c.arriving),
                  dir.str() + "Retorno\\OK\\" + c.gets);
        EXPECT_EQ(dir.Read(std::string("Retorno/OK/") + c.gets), c.content);
        EXPECT_FALSE(fs::exists(dir.path() / "Retorno" / c.arriving));
    }
    EXPECT_EQ(dir.Read("Retorno/OK/MDFe1-eve.xml"), "inclusao");
    // Into a folder that is not there: the file stays.
    const std::string left = dir.Write("Retorno/x-sit.xml", "fica");
    EXPECT_FALSE(MoveFileKeepingBoth(left, dir.str() + "Erro\\x-sit.xml"));
    EXPECT_EQ(dir.Read("Retorno/x-sit.xml"), "fica");
}

TEST(Files, TreeFilesAreReadWithinTheirLimits) {
    TempDir dir;
    const std::string file = dir.Write("a-sit.xml", "<retConsSitMDFe/>\r\nresto");
    EXPECT_EQ(ReadPlainFile(file, kMaxTreeFileBytes), "<retConsSitMDFe/>\r\nresto");
    EXPECT_THROW(ReadPlainFile(file, 4), FileTooLarge);
    EXPECT_THROW(ReadPlainFile(dir.str() + "nada.xml", kMaxTreeFileBytes), Error);
    EXPECT_THROW(ReadPlainFile(dir.str(), kMaxTreeFileBytes), Error);   // a folder is no result
    EXPECT_EQ(ReadFirstLine(file), "<retConsSitMDFe/>");
    EXPECT_TRUE(PlainFileExists(file));
    EXPECT_FALSE(PlainFileExists(dir.str() + "nada.xml"));
}

TEST(Files, LastWriteTimeIsLocalAtTheResolutionOfDosDates) {
    TempDir dir;
    const std::string file = dir.Write("velmoraMonitorMDFe.exe", "x");
    const auto when = LastWriteTime(file);
    ASSERT_TRUE(when);
    EXPECT_EQ(when->second % 2, 0);
    EXPECT_GE(when->year, 2024);
    EXPECT_EQ(LastWriteTime(dir.str() + "nada.exe"), std::nullopt);
}

#ifndef _WIN32

TEST(ListFiles, PlainVisibleMatchingFilesInCaseInsensitiveOrder) {
    TempDir dir;
    for (const char* name :
         {"b-sit.xml", "A-sit.xml", "c-SIT.XML.old", "a-sit.xml", "B-sit.xml", "x.txt", ".h-sit.xml"})
        dir.Write(std::string("Retorno/") + name, "x");
    fs::create_directory(dir.path() / "Retorno/pasta-sit.xml");
    fs::create_symlink(dir.path() / "Retorno/x.txt", dir.path() / "Retorno/link-sit.xml");

    mkfifo((dir.path() / "Retorno/fifo-sit.xml").c_str(), 0600);
    fs::create_symlink("/dev/zero", dir.path() / "Retorno/zero-sit.xml");

    // Windows form with a trailing "\": the folder path as the processors
    // make it. Links (even to a plain file), FIFOs and folders are never
    // offered as results.
    std::vector<std::string> expected{"A-sit.xml", "a-sit.xml", "B-sit.xml", "b-sit.xml", "c-SIT.XML.old"};
    EXPECT_EQ(ListFiles(dir.str() + "Retorno\\", "*-sit.xml*"), expected);
    EXPECT_EQ(ListFiles(dir.str() + "Retorno", "nothing*"), std::vector<std::string>{});
}

TEST(ListFiles, NamesWindowsCannotHaveAreNeverListed) {
    // On a Linux share a name may hold a "\\"; composed into a path and
    // turned native it would leave the folder: um/dois/tres/a/../../../x is x.
    TempDir dir;
    const std::string folder = dir.str() + "um/dois/tres/";
    fs::create_directories(folder + "a");
    dir.Write("outside-rec.err", "fora");
    struct Case {
        std::string name;
        bool listed;
    } cases[] = {
        {"a\\..\\..\\..\\outside-rec.err", false},
        {"c:x-rec.err", false},
        {"q?-rec.err", false},
        {"s*-rec.err", false},
        {"\"x\"-rec.err", false},
        {"<y>-rec.err", false},
        {"p|q-rec.err", false},
        {"tab\t-rec.err", false},
        {"\x01-rec.err", false},
        {"\x1F-rec.err", false},
        {"ok-rec.err", true},
        {"Emiss\xC3\xA3o #1 (2)-rec.err", true},
        {"del\x7F-rec.err", true},   // only 0x01-0x1F are control characters to Windows
        // Names Windows would read as another: it drops a dot or a blank at
        // the end, and opens a device for its names whatever follows them.
        {"x-rec.err.", false},
        {"x-rec.err ", false},
        {"NUL.x-rec.err", false},
        {"com1.-rec.err", false},
        {"AUX .y-rec.err", false},
        {"LPT\xC2\xB9.z-rec.err", false},
        {"CONOUT$.w-rec.err", false},
        {"console-rec.err", true},
        {"com10.x-rec.err", true},
        {"nul-rec.err", true},
        // Not UTF-8 (a Windows-1252 byte, a surrogate's bytes): the name a
        // Windows client is shown is another one.
        {"\xE7-rec.err", false},
        {"\xED\xA0\x80-rec.err", false},
    };
    std::vector<std::string> expected, refused;
    for (const Case& c : cases) {
        std::ofstream(folder + c.name) << "x";
        ASSERT_TRUE(fs::exists(folder + c.name)) << c.name;
        (c.listed ? expected : refused).push_back(c.name);
        EXPECT_EQ(IsWindowsFileName(c.name), c.listed) << c.name;
    }
    auto order = [](std::vector<std::string>& names) { std::sort(names.begin(), names.end()); };
    std::sort(expected.begin(), expected.end(),
              [](const std::string& a, const std::string& b) { return CompareIgnoreCase(a, b) < 0; });
    EXPECT_EQ(ListFiles(folder, "*-rec.err*"), expected);
    EXPECT_EQ(ListFiles(dir.str() + "um\\dois\\tres\\", "*"), expected);
    // A held folder lists the same, and says which plain files it left out.
    std::vector<std::string> left;
    EXPECT_EQ(HeldFolder(folder).List("*-rec.err*", &left), expected);
    order(left);
    order(refused);
    EXPECT_EQ(left, refused);
}

TEST(ListFiles, MissingFolderThrows) {
    TempDir dir;
    try {
        ListFiles(dir.str() + "semRetorno\\", "*-sit.xml*");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(e.Message().find("semRetorno"), std::string::npos) << e.Message();
    }
    dir.Write("arquivo", "x");
    EXPECT_THROW(ListFiles(dir.str() + "arquivo", "*"), Error);
}

TEST(FolderServices, ExistenceAndSingleLevelCreation) {
    TempDir dir;
    dir.Write("a.txt", "x");
    EXPECT_TRUE(FileExists(dir.str() + "a.txt"));
    EXPECT_FALSE(FolderExists(dir.str() + "a.txt"));
    EXPECT_TRUE(FolderExists(dir.str()));
    EXPECT_FALSE(FileExists(dir.str()));
    EXPECT_FALSE(FileExists(dir.str() + "b.txt"));

    EXPECT_TRUE(CreateFolder(dir.str() + "MDFe\\"));
    EXPECT_TRUE(FolderExists(dir.str() + "MDFe"));
    EXPECT_FALSE(CreateFolder(dir.str() + "MDFe"));     // already there
    EXPECT_FALSE(CreateFolder(dir.str() + "x\\y\\"));   // parents are not made
    EXPECT_FALSE(FolderExists(dir.str() + "x"));
}

TEST(MoveFileKeepingBoth, NothingInTheDestinationIsEverReplaced) {
    TempDir dir;
    dir.Write("Retorno/OK/MDFe1-eve.xml", "inclusao do condutor");
    dir.Write("Retorno/OK/MDFe1-eve.2.xml", "outra");
    dir.Write("Retorno/OK/sem-extensao", "antiga");
    struct Case {
        const char* arriving;
        const char* content;
        const char* gets;   // the name it is filed under
    } cases[] = {
        {"MDFe1-eve.xml", "encerramento", "MDFe1-eve.3.xml"},
        {"MDFe1-eve.xml", "cancelamento", "MDFe1-eve.4.xml"},
        {"sem-extensao", "nova", "sem-extensao.2"},
        {"novo-sit.xml", "primeiro", "novo-sit.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arriving);
        const std::string from = dir.Write(std::string("Retorno/") + c.arriving, c.content);
        const auto moved = MoveFileKeepingBoth(from, dir.str() + "Retorno\\OK\\" + c.arriving);
        ASSERT_TRUE(moved);
        EXPECT_EQ(*moved, dir.str() + "Retorno\\OK\\" + c.gets);
        EXPECT_EQ(dir.Read(std::string("Retorno/OK/") + c.gets), c.content);
        EXPECT_FALSE(dir.Exists(std::string("Retorno/") + c.arriving));
    }
    EXPECT_EQ(dir.Read("Retorno/OK/MDFe1-eve.xml"), "inclusao do condutor");
    EXPECT_EQ(dir.Read("Retorno/OK/MDFe1-eve.2.xml"), "outra");
    EXPECT_EQ(dir.Read("Retorno/OK/sem-extensao"), "antiga");
}

TEST(MoveFileKeepingBoth, FailureLeavesTheFileWhereItWas) {
    TempDir dir;
    const std::string from = dir.Write("Retorno/1-sit.xml", "data");
    EXPECT_FALSE(MoveFileKeepingBoth(from, dir.str() + "Erro\\1-sit.xml"));   // no such folder
    EXPECT_FALSE(MoveFileKeepingBoth(dir.str() + "Retorno\\none.xml", dir.str() + "Retorno\\x.xml"));
    // A linked destination folder is never written through, wherever it leads.
    fs::create_directories(dir.path() / "fora");
    fs::create_directory_symlink(dir.path() / "fora", dir.path() / "Erro");
    EXPECT_FALSE(MoveFileKeepingBoth(from, dir.str() + "Erro\\1-sit.xml"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "fora"));
    EXPECT_EQ(dir.Read("Retorno/1-sit.xml"), "data");
}

TEST(MoveFileKeepingBoth, AcrossFileSystemsCopiesThenRemovesAndNeverCopiesALinksTarget) {
    TempDir local;
    struct stat a {
    }, b{};
    if (stat(local.str().c_str(), &a) != 0 || stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    char pattern[] = "/dev/shm/velmora-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string other = pattern;

    const std::string from = local.Write("1-sit.xml", "content");
    test::SetLocalWriteTime(from, 2015, 3, 10, 14, 25, 30);
    { std::ofstream(other + "/1-sit.xml") << "old"; }
    EXPECT_EQ(MoveFileKeepingBoth(from, other + "/1-sit.xml"), other + "/1-sit.2.xml");
    EXPECT_FALSE(local.Exists("1-sit.xml"));
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    EXPECT_EQ(read(other + "/1-sit.xml"), "old");
    EXPECT_EQ(read(other + "/1-sit.2.xml"), "content");
    EXPECT_EQ(LastWriteTime(other + "/1-sit.2.xml"), (LocalDateTime{2015, 3, 10, 14, 25, 30}));
    // The move leaves no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 2);

    // Into a missing folder on the other file system: nothing moves.
    const std::string second = local.Write("2-sit.xml", "two");
    EXPECT_FALSE(MoveFileKeepingBoth(second, other + "/Erro/2-sit.xml"));
    EXPECT_EQ(local.Read("2-sit.xml"), "two");

    // A link is not turned into a copy of what it points at.
    const std::string secret = local.Write("segredo.txt", "fora da arvore");
    fs::create_symlink(secret, local.path() / "3-sit.xml");
    EXPECT_FALSE(MoveFileKeepingBoth(local.str() + "3-sit.xml", other + "/3-sit.xml"));
    EXPECT_FALSE(fs::exists(other + "/3-sit.xml"));
    EXPECT_TRUE(fs::is_symlink(local.path() / "3-sit.xml"));
    fs::remove_all(other);
}

TEST(TreeFiles, OnlyPlainFilesOfAResultsSizeAreRead) {
    TempDir dir;
    const std::string plain = dir.Write("Retorno/a-sit.xml", "<retConsSitMDFe/>\n");
    fs::create_symlink(plain, dir.path() / "Retorno/link-sit.xml");
    fs::create_symlink("/dev/zero", dir.path() / "Retorno/zero-sit.xml");
    ASSERT_EQ(mkfifo((dir.path() / "Retorno/000000000000042-rec.xml").c_str(), 0600), 0);
    // A sparse file of gigabytes costs no disk, and must cost no memory.
    {
        std::ofstream big(dir.path() / "Retorno/grande-sit.xml");
        big << "<x/>";
    }
    fs::resize_file(dir.path() / "Retorno/grande-sit.xml", 4ull << 30);

    EXPECT_EQ(ReadPlainFile(plain, kMaxTreeFileBytes), "<retConsSitMDFe/>\n");
    EXPECT_TRUE(PlainFileExists(plain));
    struct Case {
        const char* name;
        bool tooLarge;
    } refused[] = {
        {"link-sit.xml", false}, {"zero-sit.xml", false}, {"000000000000042-rec.xml", false}, {"grande-sit.xml", true}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.str() + "Retorno\\" + c.name;
        if (c.tooLarge) {
            EXPECT_THROW(ReadPlainFile(path, kMaxTreeFileBytes), FileTooLarge);
            EXPECT_TRUE(PlainFileExists(path));
            // The first line of a huge one-line file is read only so far.
            auto line = ReadFirstLine(path);
            ASSERT_TRUE(line);
            EXPECT_LE(line->size(), kFirstLineBytes);
        } else {
            // Neither read nor waited for (a FIFO without a writer would block
            // an ordinary open for ever).
            EXPECT_THROW(ReadPlainFile(path, kMaxTreeFileBytes), NotPlainFile);
            EXPECT_FALSE(PlainFileExists(path));
            EXPECT_EQ(ReadFirstLine(path), std::nullopt);
            EXPECT_EQ(ReadFirstLineSharedRead(path), std::nullopt);
            EXPECT_EQ(StampOf(path), std::nullopt);
        }
    }
    EXPECT_THROW(ReadPlainFile(plain, 4), FileTooLarge);
    EXPECT_THROW(ReadPlainFile(dir.str() + "Retorno\\nada.xml", kMaxTreeFileBytes), Error);
}

TEST(HasLinkBelow, LinksBelowTheBaseButNotTheBaseItself) {
    TempDir dir;
    fs::create_directories(dir.path() / "raiz-real/123/Retorno/OK");
    fs::create_directories(dir.path() / "fora");
    fs::create_directory_symlink(dir.path() / "raiz-real", dir.path() / "raiz");
    fs::create_directory_symlink(dir.path() / "fora", dir.path() / "raiz-real/123/Erro");
    fs::create_directory_symlink(dir.path() / "raiz-real/123", dir.path() / "raiz-real/456");
    const std::string raiz = dir.str() + "raiz\\";
    EXPECT_FALSE(HasLinkBelow(raiz, raiz + "123\\Retorno\\OK\\"));
    EXPECT_TRUE(HasLinkBelow(raiz, raiz + "123\\Erro\\"));
    EXPECT_TRUE(HasLinkBelow(raiz, raiz + "456\\Retorno\\"));
    EXPECT_FALSE(HasLinkBelow(raiz, raiz + "789\\Retorno\\"));   // not there at all
}

// A company's folders held for a pass: reached from the root without
// following a link, and the same folders for the whole pass, whatever is
// put in their place meanwhile.
TEST(HeldFolder, ReachedWithoutLinksAndTheSameWhenSwappedForOne) {
    TempDir dir;
    fs::create_directories(dir.path() / "raiz-real/123/Erro");
    fs::create_directories(dir.path() / "fora");
    fs::create_directory_symlink(dir.path() / "raiz-real", dir.path() / "raiz");
    fs::create_directory_symlink(dir.path() / "raiz-real/123", dir.path() / "raiz-real/456");
    fs::create_directory_symlink(dir.path() / "fora", dir.path() / "raiz-real/123/OK");
    dir.Write("raiz-real/123/Retorno/a-mdfe.err", "a");
    dir.Write("raiz-real/123/Retorno/b-mdfe.err", "b\nsegunda");
    fs::create_symlink(dir.path() / "raiz-real/123/Retorno/a-mdfe.err",
                       dir.path() / "raiz-real/123/Retorno/c-mdfe.err");
    const std::string raiz = dir.str() + "raiz\\";

    // The root itself may be a link; nothing below it may.
    EXPECT_THROW(HeldFolder(raiz, raiz + "456\\Retorno\\"), FolderIsLink);
    EXPECT_THROW(HeldFolder(raiz, raiz + "123\\OK\\"), FolderIsLink);
    EXPECT_THROW(HeldFolder(HeldFolder(raiz, raiz + "123"), "OK"), FolderIsLink);
    try {
        HeldFolder(raiz, raiz + "789\\Retorno\\");
        FAIL() << "a missing folder was held";
    } catch (const FolderIsLink&) {
        FAIL() << "a missing folder is no link";
    } catch (const Error&) {}
    HeldFolder retorno(raiz, raiz + "123\\Retorno\\");
    HeldFolder erro(raiz, raiz + "123\\Erro");
    EXPECT_EQ(retorno.Path(), raiz + "123\\Retorno\\");
    EXPECT_EQ(erro.Path(), raiz + "123\\Erro\\");
    EXPECT_EQ(retorno.Read("b-mdfe.err", kMaxTreeFileBytes), "b\nsegunda");
    EXPECT_EQ(retorno.FirstLine("b-mdfe.err"), "b");
    EXPECT_TRUE(retorno.Stamp("a-mdfe.err"));
    EXPECT_EQ(retorno.Stamp("c-mdfe.err"), std::nullopt);   // a link is no file of the folder
    EXPECT_THROW(retorno.Read("c-mdfe.err", kMaxTreeFileBytes), NotPlainFile);
    EXPECT_EQ(retorno.FirstLine("c-mdfe.err"), std::nullopt);
    EXPECT_FALSE(retorno.MoveTo("c-mdfe.err", erro));
    EXPECT_EQ(retorno.Stamp("../Erro/x"), std::nullopt);   // a name, never a path

    // Someone puts a link in the place of each folder while the pass runs:
    // the pass goes on with the folders it holds, and what the links lead
    // to is neither read nor written.
    fs::rename(dir.path() / "raiz-real/123/Retorno", dir.path() / "raiz-real/123/Retorno.velho");
    fs::rename(dir.path() / "raiz-real/123/Erro", dir.path() / "raiz-real/123/Erro.velho");
    dir.Write("fora/d-mdfe.err", "fora");
    fs::create_directory_symlink(dir.path() / "fora", dir.path() / "raiz-real/123/Retorno");
    fs::create_directory_symlink(dir.path() / "fora", dir.path() / "raiz-real/123/Erro");
    EXPECT_EQ(retorno.List("*-mdfe.err*"), (std::vector<std::string>{"a-mdfe.err", "b-mdfe.err"}));
    EXPECT_EQ(retorno.MoveTo("a-mdfe.err", erro), "a-mdfe.err");
    EXPECT_FALSE(retorno.MoveTo("d-mdfe.err", erro));
    EXPECT_EQ(dir.Read("raiz-real/123/Erro.velho/a-mdfe.err"), "a");
    EXPECT_EQ(fs::directory_iterator(dir.path() / "fora")->path().filename(), "d-mdfe.err");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "fora"), fs::directory_iterator()), 1);
}

#ifndef _WIN32
// A move goes by name on Linux: what was looked at may be swapped for a link
// or a folder just before the rename. What arrives is checked against what
// was looked at (device and inode); anything else goes back and is told of,
// and the move fails.
TEST(HeldFolder, ANameSwappedJustBeforeItsMoveIsPutBack) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> swap;
    } cases[] = {
        {"a link", [](const fs::path& at) { fs::create_symlink("/etc/passwd", at); }},
        {"a folder", [](const fs::path& at) { fs::create_directory(at); }},
        {"another file", [](const fs::path& at) { std::ofstream(at) << "other"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir, journalDir;
        journal::OpenAt(journalDir.str());
        dir.Write("Retorno/a-mdfe.xml", "resultado");
        fs::create_directories(dir.path() / "OK");
        HeldFolder retorno(dir.str(), dir.str() + "Retorno");
        HeldFolder ok(dir.str(), dir.str() + "OK");
        detail::RefuseMoves([&](const std::string& name) {
            fs::rename(dir.path() / "Retorno" / name, dir.path() / "Retorno/guardado");
            c.swap(dir.path() / "Retorno" / name);
            return false;
        });
        EXPECT_EQ(retorno.MoveTo("a-mdfe.xml", ok), std::nullopt);
        detail::RefuseMoves(nullptr);
        journal::Close();
        EXPECT_TRUE(fs::is_empty(dir.path() / "OK"));
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir.path() / "Retorno/a-mdfe.xml")));   // back where it was
        EXPECT_EQ(dir.Read("Retorno/guardado"), "resultado");
        EXPECT_NE(journalDir.Read("monitor.log").find("a-mdfe.xml trocado por outra coisa"), std::string::npos);
    }
}
#endif

// With x.2.err to x.10000.err in "Erro", the next x.err costs one listing of
// the folder and one more name, not ten thousand tries; the listing is kept
// for the moves that follow into the same folder.
TEST(HeldFolder, ATakenNameCostsOneListingNotATryPerName) {
    TempDir dir;
    dir.Write("Erro/x.err", "0");
    for (int n = 2; n <= 10000; ++n) dir.Write("Erro/x." + std::to_string(n) + ".err", "0");
    dir.Write("Retorno/x.err", "1");
    dir.Write("Retorno/X.ERR.TXT", "2");
    HeldFolder retorno(dir.str() + "Retorno");
    HeldFolder erro(dir.str() + "Erro");
    struct Case {
        const char* name;
        const char* gets;
        size_t tried, listings;
    } cases[] = {
        {"x.err", "x.10001.err", 2, 1},
        {"X.ERR.TXT", "X.ERR.TXT", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = detail::CountedMoveLookUps();
        EXPECT_EQ(retorno.MoveTo(c.name, erro), c.gets);
        const auto after = detail::CountedMoveLookUps();
        EXPECT_EQ(after.namesTried - before.namesTried, c.tried);
        EXPECT_EQ(after.listings - before.listings, c.listings);
    }
    // One more of the same name: the listing kept by the folder, and the
    // move it followed, say which name is free.
    dir.Write("Retorno/x.err", "3");
    const auto before = detail::CountedMoveLookUps();
    EXPECT_EQ(retorno.MoveTo("x.err", erro), "x.10002.err");
    EXPECT_EQ(detail::CountedMoveLookUps().listings, before.listings);
    EXPECT_EQ(dir.Read("Erro/x.10001.err"), "1");
    EXPECT_EQ(dir.Read("Erro/x.10002.err"), "3");
    EXPECT_EQ(dir.Read("Erro/x.err"), "0");
}

// Made one level at a time from the root, never where a link leads.
TEST(CreateFolderBelow, NeverThroughALink) {
    TempDir dir;
    fs::create_directories(dir.path() / "raiz/123");
    fs::create_directories(dir.path() / "fora");
    fs::create_directory_symlink(dir.path() / "fora", dir.path() / "raiz/123/Enviado");
    const std::string raiz = dir.str() + "raiz\\";
    EXPECT_TRUE(CreateFolderBelow(raiz, raiz + "123\\Retorno\\"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "raiz/123/Retorno"));
    EXPECT_FALSE(CreateFolderBelow(raiz, raiz + "123\\Retorno\\"));   // already there
    EXPECT_FALSE(CreateFolderBelow(raiz, raiz + "123\\Enviado\\Autorizados\\"));
    EXPECT_FALSE(CreateFolderBelow(raiz, raiz + "999\\Retorno\\"));   // parents are not made
    EXPECT_TRUE(fs::is_empty(dir.path() / "fora"));
}

TEST(RenameFile, NeverReplaces) {
    TempDir dir;
    const std::string a = dir.Write("a.exe", "A");
    const std::string b = dir.Write("b.exe", "B");
    EXPECT_FALSE(RenameFile(a, b));
    EXPECT_EQ(dir.Read("a.exe"), "A");
    EXPECT_EQ(dir.Read("b.exe"), "B");

    EXPECT_TRUE(RenameFile(a, dir.str() + "c.exe"));
    EXPECT_FALSE(dir.Exists("a.exe"));
    EXPECT_EQ(dir.Read("c.exe"), "A");
    EXPECT_FALSE(RenameFile(a, dir.str() + "d.exe"));   // the source is gone
}

TEST(CopyFileTo, FailIfExistsLeavesTheDestinationAlone) {
    TempDir dir;
    const std::string from = dir.Write("mestre/velmoraEmpresa.exe", "novo");
    dir.Write("atualiza/velmoraEmpresa.exe", "antigo");
    fs::create_directory(dir.path() / "vazia");
    test::SetLocalWriteTime(from, 2020, 1, 2, 3, 4, 6);

    EXPECT_FALSE(CopyFileTo(from, dir.str() + "atualiza\\velmoraEmpresa.exe", true));
    EXPECT_EQ(dir.Read("atualiza/velmoraEmpresa.exe"), "antigo");

    EXPECT_TRUE(CopyFileTo(from, dir.str() + "vazia\\velmoraEmpresa.exe", true));
    EXPECT_EQ(dir.Read("vazia/velmoraEmpresa.exe"), "novo");
    // A copy keeps the last-write time, as the update check compares it.
    EXPECT_EQ(LastWriteTime(dir.str() + "vazia\\velmoraEmpresa.exe"), (LocalDateTime{2020, 1, 2, 3, 4, 6}));

    EXPECT_TRUE(CopyFileTo(from, dir.str() + "atualiza\\velmoraEmpresa.exe", false));
    EXPECT_EQ(dir.Read("atualiza/velmoraEmpresa.exe"), "novo");
    EXPECT_EQ(dir.Read("mestre/velmoraEmpresa.exe"), "novo");

    EXPECT_FALSE(CopyFileTo(dir.str() + "mestre\\nada.exe", dir.str() + "vazia\\nada.exe", false));
    EXPECT_FALSE(CopyFileTo(from, dir.str() + "semPasta\\velmoraEmpresa.exe", false));
    EXPECT_FALSE(dir.Exists("vazia/nada.exe"));
    // Only the copied file is left: no temporary file remains after a failure.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "vazia"), fs::directory_iterator()), 1);
}

TEST(RemoveFile, RemovesFilesOnly) {
    TempDir dir;
    const std::string file = dir.Write("Exec-velmoraEmpresa.exe", "x");
    fs::create_directory(dir.path() / "pasta");
    EXPECT_TRUE(RemoveFile(file));
    EXPECT_FALSE(dir.Exists("Exec-velmoraEmpresa.exe"));
    EXPECT_FALSE(RemoveFile(file));
    EXPECT_FALSE(RemoveFile(dir.str() + "pasta"));
    EXPECT_TRUE(dir.Exists("pasta"));
}

TEST(LastWriteTime, LocalTimeRoundedDownToEvenSeconds) {
    TempDir dir;
    const std::string file = dir.Write("a.exe", "x");
    struct Case {
        int second;
        long nanoseconds;
        int expected;
    } cases[] = {{30, 0, 30}, {31, 0, 30}, {31, 999999999, 30}, {59, 500000000, 58}, {0, 1, 0}};
    for (const auto& c : cases) {
        test::SetLocalWriteTime(file, 2015, 3, 10, 14, 25, c.second, c.nanoseconds);
        EXPECT_EQ(LastWriteTime(file), (LocalDateTime{2015, 3, 10, 14, 25, c.expected})) << c.second;
    }
    EXPECT_EQ(LastWriteTime(dir.str() + "nada.exe"), std::nullopt);
}

TEST(ReadFirstLine, RawBytesUpToTheFirstLineEnd) {
    TempDir dir;
    struct Case {
        std::string content;
        std::string line;
    } cases[] = {
        {"DESCONECTAR\r\nresto", "DESCONECTAR"},
        {"DESCONECTAR\nresto", "DESCONECTAR"},
        {"first\rsecond", "first"},
        {"DESCONECTAR", "DESCONECTAR"},   // no line end
        {"\xEF\xBB\xBF"
         "DESCONECTAR\r\n",
         "\xEF\xBB\xBF"
         "DESCONECTAR"},   // the BOM is kept
        {"desconectar \r\n", "desconectar "},
        {"S\xE3o\n", "S\xE3o"},   // bytes, not decoded
        {"", ""},
        {"\r\n", ""},
        {std::string(6000, 'x') + "\nmore", std::string(6000, 'x')},    // longer than one read
        {std::string(20000, 'y'), std::string(kFirstLineBytes, 'y')},   // read so far and no further
    };
    for (const auto& c : cases) {
        const std::string file = dir.Write("Conectado.txt", c.content);
        EXPECT_EQ(ReadFirstLine(file), c.line);
        EXPECT_EQ(ReadFirstLineSharedRead(file), c.line);
    }
    EXPECT_EQ(ReadFirstLine(dir.str() + "nada.txt"), std::nullopt);
    EXPECT_EQ(ReadFirstLineSharedRead(dir.str() + "nada.txt"), std::nullopt);
    EXPECT_EQ(ReadFirstLine(dir.str()), std::nullopt);   // a folder cannot be read
}

// Another program holding "Conectado.txt" with a lock of the given kind. The
// lock is taken in a child process, because POSIX record locks belong to a
// process and never conflict with the process's own.
class LockingProcess {
public:
    LockingProcess(const std::string& path, short lockType) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            int fd = open(path.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = lockType;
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
        locked_ = read(ready[0], &ok, 1) == 1 && ok == '1';
        close(ready[0]);
    }
    ~LockingProcess() { Release(); }
    bool Locked() const { return locked_; }
    void Release() {
        if (pid_ <= 0) return;
        close(releaseFd_);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool locked_ = false;
};

TEST(ReadFirstLineSharedRead, FailsWhileAnotherProgramHoldsAWriteLock) {
    TempDir dir;
    const std::string file = dir.Write("Dados/Conectado.txt", "DESCONECTAR\r\n");
    {
        LockingProcess writer(file, F_WRLCK);
        ASSERT_TRUE(writer.Locked());
        EXPECT_EQ(ReadFirstLineSharedRead(dir.str() + "Dados\\Conectado.txt"), std::nullopt);
        EXPECT_EQ(ReadFirstLine(file), "DESCONECTAR");   // the plain read does not care
    }
    EXPECT_EQ(ReadFirstLineSharedRead(file), "DESCONECTAR");   // released

    LockingProcess reader(file, F_RDLCK);
    ASSERT_TRUE(reader.Locked());
    EXPECT_EQ(ReadFirstLineSharedRead(file), "DESCONECTAR");   // readers share
}

#else   // the Win32 back end

// The folders of a pass, held open: listed, read and moved through their
// handles, and not to be renamed away while held.
TEST(Win32Files, AHeldFolderIsListedReadAndMovedThroughItsHandle) {
    TempDir dir;
    dir.Write("raiz\\123\\Retorno\\a-mdfe.err", "a\r\nsegunda");
    dir.Write("raiz\\123\\Retorno\\b-mdfe.err", "b");
    dir.Write("raiz\\123\\Erro\\b-mdfe.err", "antigo");
    const std::string raiz = dir.str() + "raiz\\";
    HeldFolder retorno(raiz, raiz + "123\\Retorno\\");
    HeldFolder erro(raiz, raiz + "123\\Erro");
    EXPECT_THROW(HeldFolder(raiz, raiz + "456\\Retorno\\"), Error);
    EXPECT_EQ(retorno.List("*-mdfe.err*"), (std::vector<std::string>{"a-mdfe.err", "b-mdfe.err"}));
    EXPECT_EQ(retorno.Read("a-mdfe.err", kMaxTreeFileBytes), "a\r\nsegunda");
    EXPECT_EQ(retorno.FirstLine("a-mdfe.err"), "a");
    EXPECT_TRUE(retorno.Stamp("a-mdfe.err"));
    EXPECT_EQ(retorno.Stamp("nada.err"), std::nullopt);
    EXPECT_EQ(retorno.Stamp("..\\Erro\\b-mdfe.err"), std::nullopt);   // a name, never a path
    EXPECT_EQ(retorno.MoveTo("a-mdfe.err", erro), "a-mdfe.err");
    EXPECT_EQ(retorno.MoveTo("B-MDFE.ERR", erro), "B-MDFE.2.ERR");   // taken in another letter case
    EXPECT_EQ(dir.Read("raiz\\123\\Erro\\b-mdfe.err"), "antigo");
    EXPECT_EQ(dir.Read("raiz\\123\\Erro\\B-MDFE.2.ERR"), "b");
    // Nobody renames a held folder away (to put a link in its place).
    const std::wstring held = test::U8(raiz + "123\\Retorno").wstring();
    const std::wstring away = test::U8(raiz + "123\\Retorno.velho").wstring();
    EXPECT_FALSE(::MoveFileExW(held.c_str(), away.c_str(), 0));
    { HeldFolder released = std::move(retorno); }
    EXPECT_TRUE(::MoveFileExW(held.c_str(), away.c_str(), 0));
}

// "x.err" arriving where x.2.err to x.10000.err were planted: one listing of
// the folder and one more name, not ten thousand tries.
TEST(Win32Files, ATakenNameCostsOneListingNotATryPerName) {
    TempDir dir;
    dir.Write("Erro\\x.err", "0");
    for (int n = 2; n <= 10000; ++n) dir.Write("Erro\\x." + std::to_string(n) + ".err", "0");
    dir.Write("Retorno\\x.err", "novo");
    HeldFolder retorno(dir.str() + "Retorno");
    HeldFolder erro(dir.str() + "Erro");
    const auto before = detail::CountedMoveLookUps();
    EXPECT_EQ(retorno.MoveTo("x.err", erro), "x.10001.err");
    const auto after = detail::CountedMoveLookUps();
    EXPECT_EQ(after.namesTried - before.namesTried, 2u);
    EXPECT_EQ(after.listings - before.listings, 1u);
    EXPECT_EQ(dir.Read("Erro\\x.10001.err"), "novo");
}

// A folder link in the place of a company's folder. Wine 8 makes none of
// its own (CreateSymbolicLinkW reports success and makes nothing), but shows
// one made on the Linux side, as a Samba server's share may hold it, as a
// reparse point: scripts/windows.sh makes such a tree and names it in
// VELMORA_WINE_LINKS (raiz/123 a folder, raiz/456 a link to fora).
TEST(Win32Files, AFolderLinkIsNeverHeldNorMadeAFolderIn) {
    const char* links = std::getenv("VELMORA_WINE_LINKS");
    if (!links || !*links) GTEST_SKIP() << "no folder link made on the Linux side (VELMORA_WINE_LINKS)";
    // Wine's drive Z: is the Linux root.
    std::string raiz = std::string("Z:") + links + "/raiz/";
    std::replace(raiz.begin(), raiz.end(), '/', '\\');
    EXPECT_TRUE(HeldFolder(raiz, raiz + "123\\").Path() == raiz + "123\\");
    EXPECT_THROW(HeldFolder(raiz, raiz + "456\\"), FolderIsLink);
    EXPECT_THROW(HeldFolder(raiz, raiz + "456\\Retorno\\"), FolderIsLink);
    EXPECT_FALSE(CreateFolderBelow(raiz, raiz + "456\\Retorno\\"));
    EXPECT_TRUE(HasLinkBelow(raiz, raiz + "456\\"));
    EXPECT_TRUE(fs::is_empty(test::U8(std::string("Z:") + links + "/fora")));
}

// A path that is no exact UTF-8 is never opened under the name its lossy
// conversion would give, and a listed name that is no exact UTF-16 is
// never converted into another (Wine makes no such name to list).
TEST(Win32Files, NamesWhoseConversionIsNotExactAreNeverOpenedAsOthers) {
    TempDir dir;
    dir.Write("a\xEF\xBF\xBD-sit.xml", "U+FFFD");   // what "a\xE7-sit.xml" would become
    EXPECT_THROW(ReadPlainFile(dir.str() + "a\xE7-sit.xml", kMaxTreeFileBytes), Error);
    EXPECT_FALSE(PlainFileExists(dir.str() + "a\xE7-sit.xml"));
    EXPECT_EQ(win32::WidenExact("a\xE7"), std::nullopt);
    EXPECT_EQ(win32::NarrowExact(std::wstring(L"a") + wchar_t(0xD800)), std::nullopt);
}

TEST(Win32Files, TheMarkerIsNotReadWhileAnotherProgramWritesIt) {
    TempDir dir;
    const std::string marker = dir.Write("Dados\\Conectado.txt", "DESCONECTAR\r\n");
    {
        std::ofstream writer(dir.path() / "Dados" / "Conectado.txt", std::ios::app);
        ASSERT_TRUE(writer);
        EXPECT_EQ(ReadFirstLineSharedRead(marker), std::nullopt);
        EXPECT_EQ(ReadFirstLine(marker), "DESCONECTAR");   // the plain read does not care
    }
    EXPECT_EQ(ReadFirstLineSharedRead(marker), "DESCONECTAR");
}

#endif

}   // namespace
}   // namespace velmora::platform
