// The Wine drive map and the letter-case look-ups below a drive, which only
// the POSIX back end has (on Windows a path in the program's form is the
// native one and nothing is matched). What both systems share is in
// ../PathsTest.cpp.
#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/CallCount.h"
#include "platform/FileSystem.h"
#include "tests/platform/Helpers.h"
#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

// A move as a pass makes it: both folders held, reached through the drive
// map in whatever letter case their paths have, the file named as its
// folder lists it. The name it got.
std::optional<std::string> Move(const std::string& fromFolder, const std::string& name, const std::string& toFolder,
                                const std::string& arriving = "") {
    HeldFolder from(fromFolder);
    HeldFolder to(toFolder);
    return from.MoveTo(name, to, arriving);
}

TEST(ToNative, ResolvesDrivesAndSharesThroughTheWinePrefix) {
    const std::string prefix = "/opt/prefix";
    ScopedEnv wine("WINEPREFIX", prefix);
    struct Case {
        std::string windows;
        std::string native;
    } cases[] = {
        {"C:\\velmora\\velmoraEmpresa.ini", prefix + "/dosdevices/c:/velmora/velmoraEmpresa.ini"},
        {"d:\\MDFe\\", prefix + "/dosdevices/d:/MDFe/"},
        {"X:", prefix + "/dosdevices/x:"},
        {"X:\\", prefix + "/dosdevices/x:/"},
        {"E:/mixed\\seps/a.txt", prefix + "/dosdevices/e:/mixed/seps/a.txt"},
        {"\\\\srv01\\dados\\Conectado.txt", prefix + "/dosdevices/unc/srv01/dados/Conectado.txt"},
        {"/srv/mdfe/12345678000199\\Retorno\\", "/srv/mdfe/12345678000199/Retorno/"},
        {"/srv/mdfe/", "/srv/mdfe/"},
        {"\\12345678000199\\Erro\\", "/12345678000199/Erro/"},   // the root "\" of an empty root setting
        {"Dados\\ERP.FDB", "Dados/ERP.FDB"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ToNative(c.windows), c.native) << c.windows;
}

TEST(ToNative, WithoutWinePrefixUsesDotWineInHome) {
    ScopedEnv wine("WINEPREFIX", std::nullopt);
    ScopedEnv home("HOME", "/home/operador");
    EXPECT_EQ(ToNative("C:\\a.txt"), "/home/operador/.wine/dosdevices/c:/a.txt");
}

TEST(ToNative, DriveMapReachesRealFiles) {
    // A prefix as Wine lays it out: dosdevices/d: is a link to the folder
    // that serves as drive D.
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "prefix/dosdevices");
    std::filesystem::create_directories(dir.path() / "driveD/MDFe");
    std::filesystem::create_directory_symlink(dir.path() / "driveD", dir.path() / "prefix/dosdevices/d:");
    dir.Write("driveD/MDFe/lote.xml", "x");
    ScopedEnv wine("WINEPREFIX", (dir.path() / "prefix").string());

    EXPECT_TRUE(FileExists("D:\\MDFe\\lote.xml"));
    EXPECT_TRUE(FolderExists("d:\\MDFe\\"));
    EXPECT_FALSE(FileExists("C:\\MDFe\\lote.xml"));   // no drive C in this prefix
}

// A Wine prefix whose drive X: is a real folder tree, as Wine lays it out
// (dosdevices/x: a link to the drive's folder), and a share \\srv01\dados.
class LetterCase : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_.path() / "prefix/dosdevices/unc/srv01/dados/Retorno");
        fs::create_directories(drive_ / "MDFe/11222333000181/Retorno");
        fs::create_directories(drive_ / "MDFe/11222333000181/Ok");
        fs::create_directory_symlink(drive_, dir_.path() / "prefix/dosdevices/x:");
    }

    std::string X(const std::string& below) const { return (dir_.path() / "prefix/dosdevices/x:").string() + below; }
    // The names in a folder of the drive, to see that nothing parallel was made.
    std::vector<std::string> Entries(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir_;
    fs::path drive_ = dir_.path() / "driveX";
    ScopedEnv wine_{"WINEPREFIX", (dir_.path() / "prefix").string()};
};

TEST_F(LetterCase, ARootStoredInAnotherCaseWorksInTheRealTree) {
    const std::string root = "X:\\mdfe\\";   // the ERP's setting; the folder on disk is MDFe
    const std::string company = root + "11222333000181\\";
    EXPECT_TRUE(FolderExists(root));
    EXPECT_TRUE(CreateFolder(company + "Erro\\"));
    EXPECT_TRUE(FolderExists(company + "ERRO"));
    EXPECT_FALSE(CreateFolder(company + "erro\\"));   // the same folder, already there

    dir_.Write("driveX/MDFe/11222333000181/Retorno/a-sit.xml", "situacao");
    dir_.Write("driveX/MDFe/11222333000181/Retorno/Conectado.txt", "OK\r\n");
    EXPECT_EQ(ListFiles(company + "retorno\\", "*-sit.xml*"), std::vector<std::string>{"a-sit.xml"});
    EXPECT_TRUE(FileExists(company + "RETORNO\\CONECTADO.TXT"));
    EXPECT_EQ(ReadFirstLineSharedRead(company + "Retorno\\CONECTADO.TXT"), "OK");
    EXPECT_EQ(Move(company + "retorno\\", "a-sit.xml", company + "OK\\"), "a-sit.xml");
    EXPECT_TRUE(dir_.Exists("driveX/MDFe/11222333000181/Ok/a-sit.xml"));
    // A name that is there in another letter case is the same file to
    // Windows: the arriving one takes the next free name, the other stays.
    dir_.Write("driveX/MDFe/11222333000181/Retorno/A-SIT.XML", "segunda");
    EXPECT_EQ(Move(company + "Retorno\\", "A-SIT.XML", company + "OK\\"), "A-SIT.2.XML");
    EXPECT_EQ(dir_.Read("driveX/MDFe/11222333000181/Ok/a-sit.xml"), "situacao");
    EXPECT_EQ(dir_.Read("driveX/MDFe/11222333000181/Ok/A-SIT.2.XML"), "segunda");

    // Everything happened inside the tree that was there: no "mdfe", no
    // "retorno", no "OK" beside it.
    EXPECT_EQ(Entries(drive_), std::vector<std::string>{"MDFe"});
    EXPECT_EQ(Entries(drive_ / "MDFe/11222333000181"), (std::vector<std::string>{"Erro", "Ok", "Retorno"}));
}

TEST_F(LetterCase, EachNameIsMatchedBelowTheDriveOrShareOnly) {
    fs::create_directories(drive_ / "a");
    fs::create_directories(drive_ / "A");
    fs::create_directories(drive_ / "A\xC3\xA7\xC3\xBA"
                                    "car");   // "Açúcar"
    dir_.Write("driveX/MDFe/11222333000181/Retorno/Conectado.txt", "OK");
    const std::string nativeRoot = drive_.string() + "/";
    struct Case {
        std::string path;
        std::string native;
    } cases[] = {
        {"X:\\mdfe\\11222333000181\\retorno\\CONECTADO.TXT", X("/MDFe/11222333000181/Retorno/Conectado.txt")},
        {"x:/Mdfe/11222333000181/RETORNO/", X("/MDFe/11222333000181/Retorno/")},   // the trailing separator stays
        {"X:\\a\\n.txt", X("/a/n.txt")},                                           // an exact match first
        {"X:\\A\\n.txt", X("/A/n.txt")},
        {"X:\\A\xC3\x87\xC3\x9A"
         "CAR\\",
         X("/A\xC3\xA7\xC3\xBA"
           "car/")},   // accented letters fold too
        // A name with no match (a folder still to be made) and all after it
        // stay as written, even when a later name would match something.
        {"X:\\MDFE\\Novo\\retorno\\x.xml", X("/MDFe/Novo/retorno/x.xml")},
        {"X:\\mdfe\\..\\mdfe\\", X("/MDFe/../mdfe/")},
        {"X:\\mdfe\\\\11222333000181", X("/MDFe//11222333000181")},
        {"X:", X("")},
        {"\\\\srv01\\dados\\RETORNO\\Conectado.txt",
         (dir_.path() / "prefix/dosdevices/unc/srv01/dados/Retorno/Conectado.txt").string()},
        // Native and relative paths keep their exact meaning.
        {nativeRoot + "mdfe\\", nativeRoot + "mdfe/"},
        {"mdfe\\Retorno", "mdfe/Retorno"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToNative(c.path), c.native) << c.path;
}

TEST_F(LetterCase, ARenamedOrRemovedFolderIsNoticedAfterALookUp) {
    // An old modification time lets the drive's listing be kept between
    // look-ups, so what follows checks that the kept one is given up.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(drive_, old);
    EXPECT_EQ(ToNative("X:\\mdfe\\11222333000181"), X("/MDFe/11222333000181"));
    EXPECT_EQ(ToNative("X:\\mdfe\\11222333000181"), X("/MDFe/11222333000181"));   // from the kept listing

    fs::rename(drive_ / "MDFe", drive_ / "Mdfe");
    EXPECT_EQ(ToNative("X:\\mdfe\\11222333000181"), X("/Mdfe/11222333000181"));

    // Renamed again with the modification time put back: the change time
    // still tells.
    fs::last_write_time(drive_, old);
    ToNative("X:\\mdfe\\");
    fs::rename(drive_ / "Mdfe", drive_ / "MDFE");
    fs::last_write_time(drive_, old);
    EXPECT_EQ(ToNative("X:\\mdfe\\11222333000181"), X("/MDFE/11222333000181"));

    fs::remove_all(drive_ / "MDFE");
    EXPECT_EQ(ToNative("X:\\mdfe\\11222333000181"), X("/mdfe/11222333000181"));
    EXPECT_TRUE(CreateFolder("X:\\mdfe\\"));
    EXPECT_TRUE(FolderExists("X:\\MDFe\\"));
    EXPECT_EQ(Entries(drive_), std::vector<std::string>{"mdfe"});
}

// A folder the monitor fills (Retorno\OK\ keeps every result handled) is
// followed through the monitor's own moves instead of being read whole at
// every one, and still answers as a fresh listing would when others change
// it. Small folders keep their names, big ones only the names' folded keys.
TEST_F(LetterCase, AFolderFilledByOurOwnMovesIsFollowedAndOthersChangesAreSeen) {
    auto name = [](int i) {
        char text[32];
        std::snprintf(text, sizeof text, "MDFe%05d-eve.xml", i);
        return std::string(text);
    };
    auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (int history : {5, 3000}) {
        SCOPED_TRACE(history);
        const fs::path company = drive_ / ("MDFe/" + std::to_string(history));
        fs::create_directories(company / "Retorno");
        fs::create_directories(company / "Ok");
        for (int i = 0; i < history; ++i) std::ofstream(company / "Ok" / name(100000 + i));
        for (int i = 0; i < 40; ++i) std::ofstream(company / "Retorno" / name(i));
        const std::string windows = "X:\\MDFe\\" + std::to_string(history) + "\\";
        const std::string ok = windows + "Ok\\";
        const std::string okNative = X("/MDFe/" + std::to_string(history) + "/Ok/");

        // The first move reads the folder; the others use what it read.
        const uint64_t reads = CountedCalls().caseFolderReads;
        for (int i = 0; i < 30; ++i) ASSERT_TRUE(Move(windows + "Retorno\\", name(i), ok));
        EXPECT_EQ(CountedCalls().caseFolderReads, reads + 1);
        // Our own moves are in the index: a name that arrived is found in
        // another case, one that left (its folder was read when it was
        // looked at) is not, and a new name stays as written.
        EXPECT_EQ(ToNative(ok + lower(name(7))), okNative + name(7));
        EXPECT_EQ(ToNative(windows + "Retorno\\" + lower(name(7))),
                  X("/MDFe/" + std::to_string(history) + "/Retorno/" + lower(name(7))));
        const uint64_t afterMoves = CountedCalls().caseFolderReads;
        EXPECT_EQ(ToNative(ok + lower(name(35))), okNative + lower(name(35)));
        // A move onto a name that is there (the arriving file takes the next
        // free name) and the removal of the one that was there leave no
        // trace of that name.
        ASSERT_TRUE(Move(windows + "Retorno\\", name(30), ok, name(3)));
        ASSERT_TRUE(RemoveFile(ok + name(3)));
        EXPECT_EQ(ToNative(ok + lower(name(3))), okNative + lower(name(3)));
        ASSERT_TRUE(RenameFile(windows + "Retorno\\" + name(31), ok + name(31)));
        ASSERT_TRUE(CopyFileTo(ok + name(31), ok + name(32), true));
        EXPECT_EQ(ToNative(ok + lower(name(45))), okNative + lower(name(45)));
        EXPECT_EQ(CountedCalls().caseFolderReads, afterMoves);   // none of that read the folder
        EXPECT_EQ(ToNative(ok + lower(name(32))), okNative + name(32));

        // Another writer (not through this program) adds names in other
        // cases and removes one: the next look-ups see it, the lowest name in
        // byte order first when several match.
        std::ofstream(company / "Ok" / "mdfe-OUTRO.xml");
        std::ofstream(company / "Ok" / "MDFE-outro.xml");
        fs::remove(company / "Ok" / name(8));
        EXPECT_EQ(ToNative(ok + "MDFe-Outro.XML"), okNative + "MDFE-outro.xml");
        EXPECT_EQ(ToNative(ok + lower(name(8))), okNative + lower(name(8)));
        EXPECT_EQ(ToNative(ok + lower(name(9))), okNative + name(9));
        EXPECT_EQ(ToNative(ok + "mdfe-OUTRO.xml"), okNative + "mdfe-OUTRO.xml");   // the exact name first

        // Changes another writer makes just before one of our moves are not
        // hidden by the index following that move (here a move onto a name
        // that is there, so that the arriving file takes a free name).
        fs::remove(company / "Ok" / "MDFE-outro.xml");
        std::ofstream(company / "Ok" / "Nota-NOVA.xml");
        ASSERT_TRUE(Move(windows + "Retorno\\", name(33), ok, name(9)));
        EXPECT_EQ(ToNative(ok + "nota-nova.XML"), okNative + "Nota-NOVA.xml");
        EXPECT_EQ(ToNative(ok + "MDFe-Outro.XML"), okNative + "mdfe-OUTRO.xml");
    }
}

// The index's cap is each folder's own: the "Ok" of two companies with
// years of results each (together more names than one folder may have) are
// both kept, not read again in turn at every look-up of the other.
TEST_F(LetterCase, SeveralLargeFoldersAreAllKept) {
    for (const char* company : {"A", "B"}) {
        const fs::path ok = drive_ / "MDFe" / company / "Ok";
        fs::create_directories(ok);
        for (int i = 0; i < 140000; ++i) std::ofstream(ok / ("MDFe" + std::to_string(i) + "-eve.xml"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));   // settled: its listing is trusted
    auto look = [&](const char* company) {
        return ToNative(std::string("X:\\MDFe\\") + company + "\\Ok\\novo-" + company + ".XML");
    };
    look("A");
    look("B");
    const uint64_t reads = CountedCalls().caseFolderReads;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(look("A"), X("/MDFe/A/Ok/novo-A.XML"));
        EXPECT_EQ(look("B"), X("/MDFe/B/Ok/novo-B.XML"));
    }
    EXPECT_EQ(CountedCalls().caseFolderReads, reads);
}

// An index followed through our own moves is read again now and then, so
// that a name another writer made in the same clock tick as one of our moves
// (which the folder's times cannot show) is not missed for long; and not at
// every move, or a folder of years of results would be read whole each time.
TEST_F(LetterCase, AFollowedFolderIsReadAgainNowAndThenButNotAtEveryMove) {
    const fs::path retorno = drive_ / "MDFe/11222333000181/Retorno";
    for (int i = 0; i < 400; ++i) std::ofstream(retorno / ("r" + std::to_string(i) + ".xml"));
    const uint64_t reads = CountedCalls().caseFolderReads;
    for (int i = 0; i < 400; ++i) {
        const std::string file = "r" + std::to_string(i) + ".xml";
        ASSERT_TRUE(Move("X:\\MDFe\\11222333000181\\Retorno\\", file, "X:\\MDFe\\11222333000181\\Ok\\"));
    }
    EXPECT_GE(CountedCalls().caseFolderReads, reads + 2);
    EXPECT_LE(CountedCalls().caseFolderReads, reads + 400 / 32);
}

}   // namespace
}   // namespace velmora::platform
