// What only the POSIX back end can be shown: FIFOs and devices in the tree,
// names Windows could not have written on a Linux share, a move to a second
// file system, a name swapped between the look and the rename. The contract
// both back ends keep is in ../FileSystemTest.cpp.
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Journal.h"
#include "platform/Text.h"
#include "processors/Pastas.h"
#include "tests/support/FileTimes.h"
#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// A FIFO without a writer would block an ordinary open for ever, and a link
// to a device reads without end: neither is listed, read nor waited for.
TEST(TreeFiles, AFifoOrADeviceIsNeverListedReadNorWaitedFor) {
    TempDir dir;
    const std::string plain = dir.Write("Retorno/a-sit.xml", "<retConsSitMDFe/>\n");
    ASSERT_EQ(mkfifo((dir.path() / "Retorno/000000000000042-rec.xml").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.path() / "Retorno/zero-sit.xml");
    const HeldFolder retorno(dir.str() + "Retorno");
    EXPECT_EQ(ListFiles(dir.str() + "Retorno\\", "*"), std::vector<std::string>{"a-sit.xml"});
    EXPECT_EQ(retorno.ListMatching({"*"}), std::vector<std::string>{"a-sit.xml"});
    for (const char* name : {"zero-sit.xml", "000000000000042-rec.xml"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.str() + "Retorno\\" + name;
        EXPECT_THROW(ReadPlainFile(path, kMaxTreeFileBytes), NotPlainFile);
        EXPECT_THROW(retorno.Read(name, kMaxTreeFileBytes), NotPlainFile);
        EXPECT_FALSE(PlainFileExists(path));
        EXPECT_EQ(retorno.FirstLine(name), std::nullopt);
        EXPECT_EQ(retorno.Stamp(name), std::nullopt);
        EXPECT_EQ(ReadFirstLineSharedRead(path), std::nullopt);
    }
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
    EXPECT_EQ(HeldFolder(folder).ListMatching({"*-rec.err*"}, &left), expected);
    order(left);
    order(refused);
    EXPECT_EQ(left, refused);
}

TEST(Moves, AcrossFileSystemsCopiesThenRemovesAndNeverCopiesALinksTarget) {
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
    HeldFolder here(local.str());
    {
        HeldFolder there(other);
        EXPECT_EQ(here.MoveTo("1-sit.xml", there), "1-sit.2.xml");
    }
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

    // Into a folder of the other file system removed meanwhile: nothing
    // moves.
    local.Write("2-sit.xml", "two");
    fs::create_directory(other + "/Erro");
    {
        HeldFolder erro(other + "/Erro");
        fs::remove(other + "/Erro");
        EXPECT_FALSE(here.MoveTo("2-sit.xml", erro));
    }
    EXPECT_EQ(local.Read("2-sit.xml"), "two");

    // A link is not turned into a copy of what it points at.
    const std::string secret = local.Write("segredo.txt", "fora da arvore");
    fs::create_symlink(secret, local.path() / "3-sit.xml");
    HeldFolder there(other);
    EXPECT_FALSE(here.MoveTo("3-sit.xml", there));
    EXPECT_FALSE(fs::exists(other + "/3-sit.xml"));
    EXPECT_TRUE(fs::is_symlink(local.path() / "3-sit.xml"));
    fs::remove_all(other);
}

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
}   // namespace
}   // namespace velmora::platform
