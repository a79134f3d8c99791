// The file-system service, one contract for both back ends: the Linux suite
// and the Windows one under Wine build this file, every test one body for
// both. Where the systems differ, a helper makes the thing their way (a link:
// a symbolic link on Linux, the reparse point Wine shows for one made on its
// share) or a row says what each does (Windows' names ignore letter case, a
// held folder cannot be renamed there). What only one system has (FIFOs,
// devices, a second file system, names Windows cannot have; Win32's name
// conversion) is in posix/ and win32/.
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/CallCount.h"
#include "platform/Error.h"
#include "platform/backend/FileSystem.h"
#include "processors/Pastas.h"
#include "tests/platform/Helpers.h"
#include "tests/support/FileTimes.h"
#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

using test::kWindows;
using test::MakeFileLink;
using test::MakeFolderLink;
using test::TempDir;
namespace fs = std::filesystem;

using Names = std::vector<std::string>;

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

TEST(Listings, PlainVisibleMatchingFilesInOrderIgnoringCase) {
    TempDir dir;
    for (const char* name : {"b-sit.xml", "A-sit.xml", "c-SIT.XML.old", "x.txt", "a-sit.xmlx", ".h-sit.xml"})
        dir.Write(std::string("Retorno/") + name, "x");
    // Names equal but for letter case stand side by side on Linux only.
    if (!kWindows)
        for (const char* name : {"a-sit.xml", "B-sit.xml"}) dir.Write(std::string("Retorno/") + name, "x");
    fs::create_directories(dir.path() / "Retorno" / "pasta-sit.xml");
    // A link to a file, where the system can show one (Linux; see MakeFileLink).
    MakeFileLink(dir.path() / "Retorno" / "x.txt", dir.path() / "Retorno" / "link-sit.xml");

    // Folder paths in the Windows form, as the processors make them. "*"
    // covers the whole name ("a-sit.xmlx" matches through the last "*");
    // hidden names, folders and links (even to a plain file) are never
    // offered as results.
    const Names all = kWindows
                          ? Names{"A-sit.xml", "a-sit.xmlx", "b-sit.xml", "c-SIT.XML.old"}
                          : Names{"A-sit.xml", "a-sit.xml", "a-sit.xmlx", "B-sit.xml", "b-sit.xml", "c-SIT.XML.old"};
    EXPECT_EQ(ListFiles(dir.str() + "Retorno\\", "*-sit.xml*"), all);
    const Names xml =
        kWindows ? Names{"A-sit.xml", "b-sit.xml"} : Names{"A-sit.xml", "a-sit.xml", "B-sit.xml", "b-sit.xml"};
    EXPECT_EQ(ListFiles(dir.str() + "Retorno\\", "*.xml"), xml);
    EXPECT_EQ(ListFiles(dir.str() + "Retorno", "nothing*"), Names{});
    // A held folder lists the same, from one read of its names.
    const HeldFolder retorno(dir.str() + "Retorno");
    EXPECT_EQ(retorno.ListMatching({"*-sit.xml*"}), all);
    EXPECT_EQ(retorno.ListMatching({"*.txt", "c-*"}), (Names{"c-SIT.XML.old", "x.txt"}));
}

TEST(Listings, AMissingFolderOrAFileIsNoListing) {
    TempDir dir;
    try {
        ListFiles(dir.str() + "semRetorno\\", "*-sit.xml*");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(e.Message().find("semRetorno"), std::string::npos) << e.Message();
    }
    dir.Write("arquivo", "x");
    EXPECT_THROW(ListFiles(dir.str() + "arquivo", "*"), Error);
    EXPECT_THROW(HeldFolder(dir.str() + "semRetorno"), Error);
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

// A file moved out of a held folder never replaces anything: a taken name,
// in any letter case where the system ignores it, makes the arriving file
// take the first free numbered one.
TEST(Moves, NothingInTheDestinationIsEverReplaced) {
    TempDir dir;
    dir.Write("Retorno/OK/MDFe1-eve.xml", "inclusao do condutor");
    dir.Write("Retorno/OK/MDFe1-eve.2.xml", "outra");
    dir.Write("Retorno/OK/sem-extensao", "antiga");
    HeldFolder retorno(dir.str() + "Retorno");
    HeldFolder ok(dir.str() + "Retorno\\OK");
    struct Case {
        const char* arriving;
        const char* content;
        const char* gets;   // the name it is filed under
    } cases[] = {
        {"MDFe1-eve.xml", "encerramento", "MDFe1-eve.3.xml"},
        {"MDFe1-eve.xml", "cancelamento", "MDFe1-eve.4.xml"},
        {"mdfe1-EVE.xml", "condutor", kWindows ? "mdfe1-EVE.5.xml" : "mdfe1-EVE.xml"},
        {"sem-extensao", "nova", "sem-extensao.2"},
        {"novo-sit.xml", "primeiro", "novo-sit.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arriving);
        dir.Write(std::string("Retorno/") + c.arriving, c.content);
        EXPECT_EQ(retorno.MoveTo(c.arriving, ok), c.gets);
        EXPECT_EQ(dir.Read(std::string("Retorno/OK/") + c.gets), c.content);
        EXPECT_FALSE(dir.Exists(std::string("Retorno/") + c.arriving));
    }
    EXPECT_EQ(dir.Read("Retorno/OK/MDFe1-eve.xml"), "inclusao do condutor");
    EXPECT_EQ(dir.Read("Retorno/OK/MDFe1-eve.2.xml"), "outra");
    EXPECT_EQ(dir.Read("Retorno/OK/sem-extensao"), "antiga");
    // Under another name of its own choosing, and nothing when there is
    // nothing of that name.
    dir.Write("Retorno/x-sit.xml", "fica");
    EXPECT_EQ(retorno.MoveTo("x-sit.xml", ok, "y-sit.xml"), "y-sit.xml");
    EXPECT_EQ(dir.Read("Retorno/OK/y-sit.xml"), "fica");
    EXPECT_EQ(retorno.MoveTo("nada.xml", ok), std::nullopt);
}

// With x.2.err to x.10000.err in "Erro", the next x.err costs one listing of
// the folder and one more name, not ten thousand tries; the listing is kept
// for the moves that follow into the same folder.
TEST(Moves, ATakenNameCostsOneListingNotATryPerName) {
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
        uint64_t tried, listings;
    } cases[] = {
        {"x.err", "x.10001.err", 2, 1},
        {"X.ERR.TXT", "X.ERR.TXT", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CallCounts before = CountedCalls();
        EXPECT_EQ(retorno.MoveTo(c.name, erro), c.gets);
        const CallCounts after = CountedCalls();
        EXPECT_EQ(after.moveNamesTried - before.moveNamesTried, c.tried);
        EXPECT_EQ(after.moveListings - before.moveListings, c.listings);
    }
    // One more of the same name: the listing kept by the folder, and the
    // move it followed, say which name is free.
    dir.Write("Retorno/x.err", "3");
    const CallCounts before = CountedCalls();
    EXPECT_EQ(retorno.MoveTo("x.err", erro), "x.10002.err");
    EXPECT_EQ(CountedCalls().moveListings, before.moveListings);
    EXPECT_EQ(dir.Read("Erro/x.10001.err"), "1");
    EXPECT_EQ(dir.Read("Erro/x.10002.err"), "3");
    EXPECT_EQ(dir.Read("Erro/x.err"), "0");
}

// What is read of the tree is a plain file no larger than a result can be:
// a link is never followed, and a file of gigabytes (sparse here: no disk)
// costs no memory.
TEST(TreeFiles, OnlyPlainFilesOfAResultsSizeAreRead) {
    TempDir dir;
    const std::string plain = dir.Write("Retorno/a-sit.xml", "<retConsSitMDFe/>\r\nresto");
    const bool linked = MakeFileLink(dir.path() / "Retorno" / "a-sit.xml", dir.path() / "Retorno" / "link-sit.xml");
    {
        std::ofstream big(dir.path() / "Retorno" / "grande-sit.xml");
        big << "<x/>";
    }
    fs::resize_file(dir.path() / "Retorno" / "grande-sit.xml", 4ull << 30);
    const HeldFolder retorno(dir.str() + "Retorno");

    EXPECT_EQ(ReadPlainFile(plain, kMaxTreeFileBytes), "<retConsSitMDFe/>\r\nresto");
    EXPECT_EQ(retorno.Read("a-sit.xml", kMaxTreeFileBytes), "<retConsSitMDFe/>\r\nresto");
    EXPECT_EQ(retorno.FirstLine("a-sit.xml"), "<retConsSitMDFe/>");
    EXPECT_TRUE(retorno.Stamp("a-sit.xml"));
    EXPECT_TRUE(PlainFileExists(plain));
    EXPECT_THROW(ReadPlainFile(plain, 4), FileTooLarge);
    EXPECT_THROW(retorno.Read("a-sit.xml", 4), FileTooLarge);

    struct Case {
        const char* name;
        bool tooLarge;
    } refused[] = {{"link-sit.xml", false}, {"grande-sit.xml", true}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        if (!c.tooLarge && !linked) continue;
        const std::string path = dir.str() + "Retorno\\" + c.name;
        if (c.tooLarge) {
            EXPECT_THROW(ReadPlainFile(path, kMaxTreeFileBytes), FileTooLarge);
            EXPECT_THROW(retorno.Read(c.name, kMaxTreeFileBytes), FileTooLarge);
            EXPECT_TRUE(PlainFileExists(path));
            // The first line of a huge one-line file is read only so far.
            const auto line = retorno.FirstLine(c.name);
            ASSERT_TRUE(line);
            EXPECT_LE(line->size(), kFirstLineBytes);
        } else {
            EXPECT_THROW(ReadPlainFile(path, kMaxTreeFileBytes), NotPlainFile);
            EXPECT_THROW(retorno.Read(c.name, kMaxTreeFileBytes), NotPlainFile);
            EXPECT_FALSE(PlainFileExists(path));
            EXPECT_EQ(retorno.FirstLine(c.name), std::nullopt);
            EXPECT_EQ(retorno.Stamp(c.name), std::nullopt);
            EXPECT_EQ(ReadFirstLineSharedRead(path), std::nullopt);
        }
    }
    EXPECT_THROW(ReadPlainFile(dir.str() + "Retorno\\nada.xml", kMaxTreeFileBytes), Error);
    EXPECT_THROW(ReadPlainFile(dir.str(), kMaxTreeFileBytes), Error);   // a folder is no result
    EXPECT_FALSE(PlainFileExists(dir.str() + "Retorno\\nada.xml"));
    EXPECT_EQ(retorno.Stamp("nada.xml"), std::nullopt);
}

TEST(HasLinkBelow, LinksBelowTheBaseButNotTheBaseItself) {
    TempDir dir;
    fs::create_directories(dir.path() / "raiz-real" / "123" / "Retorno" / "OK");
    fs::create_directories(dir.path() / "fora");
    ASSERT_TRUE(MakeFolderLink(dir.path() / "raiz-real", dir.path() / "raiz"));
    ASSERT_TRUE(MakeFolderLink(dir.path() / "fora", dir.path() / "raiz-real" / "123" / "Erro"));
    ASSERT_TRUE(MakeFolderLink(dir.path() / "raiz-real" / "123", dir.path() / "raiz-real" / "456"));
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
    fs::create_directories(dir.path() / "raiz-real" / "123" / "Erro");
    fs::create_directories(dir.path() / "fora");
    ASSERT_TRUE(MakeFolderLink(dir.path() / "raiz-real", dir.path() / "raiz"));
    ASSERT_TRUE(MakeFolderLink(dir.path() / "raiz-real" / "123", dir.path() / "raiz-real" / "456"));
    ASSERT_TRUE(MakeFolderLink(dir.path() / "fora", dir.path() / "raiz-real" / "123" / "OK"));
    dir.Write("raiz-real/123/Retorno/a-mdfe.err", "a");
    dir.Write("raiz-real/123/Retorno/b-mdfe.err", "b\r\nsegunda");
    const bool linked = MakeFileLink(dir.path() / "raiz-real" / "123" / "Retorno" / "a-mdfe.err",
                                     dir.path() / "raiz-real" / "123" / "Retorno" / "c-mdfe.err");
    const std::string raiz = dir.str() + "raiz\\";

    // The root itself may be a link; nothing below it may.
    EXPECT_THROW(HeldFolder(raiz, raiz + "456\\Retorno\\"), FolderIsLink);
    EXPECT_THROW(HeldFolder(raiz, raiz + "456\\"), FolderIsLink);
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
    EXPECT_EQ(retorno.Read("b-mdfe.err", kMaxTreeFileBytes), "b\r\nsegunda");
    EXPECT_EQ(retorno.FirstLine("b-mdfe.err"), "b");
    EXPECT_TRUE(retorno.Stamp("a-mdfe.err"));
    if (linked) {   // a link is no file of the folder
        EXPECT_EQ(retorno.Stamp("c-mdfe.err"), std::nullopt);
        EXPECT_THROW(retorno.Read("c-mdfe.err", kMaxTreeFileBytes), NotPlainFile);
        EXPECT_EQ(retorno.FirstLine("c-mdfe.err"), std::nullopt);
        EXPECT_FALSE(retorno.MoveTo("c-mdfe.err", erro));
    }
    for (const char* path : {"../Erro/x", "..\\Erro\\x", "..", "."})   // a name, never a path
        EXPECT_EQ(retorno.Stamp(path), std::nullopt) << path;

    // Someone renames the folders away to put links in their place while
    // the pass runs. Windows refuses to rename a folder that is held; Linux
    // renames it, and the pass goes on with the folders it holds: what the
    // links lead to is neither read nor written.
    std::error_code renamed;
    fs::rename(dir.path() / "raiz-real" / "123" / "Erro", dir.path() / "raiz-real" / "123" / "Erro.velho", renamed);
    EXPECT_EQ(static_cast<bool>(renamed), kWindows);
    const std::string erroNow = kWindows ? "Erro" : "Erro.velho";
    if (!renamed) {
        fs::rename(dir.path() / "raiz-real" / "123" / "Retorno", dir.path() / "raiz-real" / "123" / "Retorno.velho");
        dir.Write("fora/d-mdfe.err", "fora");
        ASSERT_TRUE(MakeFolderLink(dir.path() / "fora", dir.path() / "raiz-real" / "123" / "Retorno"));
        ASSERT_TRUE(MakeFolderLink(dir.path() / "fora", dir.path() / "raiz-real" / "123" / "Erro"));
    }
    EXPECT_EQ(retorno.ListMatching({"*-mdfe.err*"}), (Names{"a-mdfe.err", "b-mdfe.err"}));
    EXPECT_EQ(retorno.MoveTo("a-mdfe.err", erro), "a-mdfe.err");
    EXPECT_FALSE(retorno.MoveTo("d-mdfe.err", erro));
    EXPECT_EQ(dir.Read("raiz-real/123/" + erroNow + "/a-mdfe.err"), "a");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "fora"), fs::directory_iterator()), kWindows ? 0 : 1);
    // Once let go, it is an ordinary folder again.
    { HeldFolder released = std::move(erro); }
    EXPECT_NO_THROW(fs::rename(dir.path() / "raiz-real" / "123" / erroNow, dir.path() / "raiz-real" / "123" / "Erro2"));
}

// Made one level at a time from the root, never where a link leads.
TEST(CreateFolderBelow, NeverThroughALink) {
    TempDir dir;
    fs::create_directories(dir.path() / "raiz" / "123");
    fs::create_directories(dir.path() / "fora");
    ASSERT_TRUE(MakeFolderLink(dir.path() / "fora", dir.path() / "raiz" / "123" / "Enviado"));
    const std::string raiz = dir.str() + "raiz\\";
    EXPECT_TRUE(CreateFolderBelow(raiz, raiz + "123\\Retorno\\"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "raiz" / "123" / "Retorno"));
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
    } cases[] = {{30, 0, 30}, {31, 0, 30}, {31, 999999900, 30}, {59, 500000000, 58}, {0, 100, 0}};
    for (const auto& c : cases) {
        test::SetLocalWriteTime(file, 2015, 3, 10, 14, 25, c.second, c.nanoseconds);
        EXPECT_EQ(LastWriteTime(file), (LocalDateTime{2015, 3, 10, 14, 25, c.expected})) << c.second;
    }
    EXPECT_EQ(LastWriteTime(dir.str() + "nada.exe"), std::nullopt);
}

TEST(FirstLine, RawBytesUpToTheFirstLineEnd) {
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
    fs::create_directory(dir.path() / "Dados");
    const HeldFolder dados(dir.str() + "Dados");
    for (const auto& c : cases) {
        const std::string file = dir.Write("Dados/Conectado.txt", c.content);
        EXPECT_EQ(ReadFirstLineSharedRead(file), c.line);
        EXPECT_EQ(dados.FirstLine("Conectado.txt"), c.line);
    }
    fs::create_directory(dir.path() / "Dados" / "pasta");
    EXPECT_EQ(ReadFirstLineSharedRead(dir.str() + "nada.txt"), std::nullopt);
    EXPECT_EQ(ReadFirstLineSharedRead(dir.str() + "Dados"), std::nullopt);   // a folder cannot be read
    EXPECT_EQ(dados.FirstLine("nada.txt"), std::nullopt);
    EXPECT_EQ(dados.FirstLine("pasta"), std::nullopt);
}

// The marker the ERP writes is not read while another program writes it
// (holds it open for writing on Windows, a write lock under POSIX); readers
// share it, and a read of a result's first line does not care.
TEST(FirstLine, TheSharedReadWaitsForNoWriter) {
    TempDir dir;
    const std::string marker = dir.Write("Dados/Conectado.txt", "DESCONECTAR\r\n");
    const HeldFolder dados(dir.str() + "Dados");
    {
        test::OtherProgramHolds writer(dir.path() / "Dados" / "Conectado.txt", true);
        ASSERT_TRUE(writer.Holding());
        EXPECT_EQ(ReadFirstLineSharedRead(dir.str() + "Dados\\Conectado.txt"), std::nullopt);
        EXPECT_EQ(dados.FirstLine("Conectado.txt"), "DESCONECTAR");
    }
    EXPECT_EQ(ReadFirstLineSharedRead(marker), "DESCONECTAR");   // released

    test::OtherProgramHolds reader(dir.path() / "Dados" / "Conectado.txt", false);
    ASSERT_TRUE(reader.Holding());
    EXPECT_EQ(ReadFirstLineSharedRead(marker), "DESCONECTAR");   // readers share
}

}   // namespace
}   // namespace velmora::platform
