// The Win32 back end of the platform services on a real folder tree, run
// under Wine: listings, moves that keep both files, the tree's read limits,
// the marker's read-only sharing, INI files, the journal, processes, and the
// reading of a result document.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "processors/Pastas.h"
#include "platform/IniFile.h"
#include "platform/Journal.h"
#include "platform/Processes.h"
#include "platform/backend/Processes.h"
#include "platform/win32/Wide.h"
#include "processors/LeituraXml.h"
#include "tests/support/ProgramAt.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using test::U8;
using Folder = test::TempDir;
namespace win32 = platform::win32;

TEST(Win32Files, ListingsHoldPlainMatchingFilesInOrderIgnoringCase) {
    Folder dir;
    for (const char* name : {"b-sit.xml", "A-sit.xml", "c-SIT.XML.old", "x.txt", "a-sit.xmlx"})
        dir.Write(std::string("Retorno\\") + name, "x");
    fs::create_directories(dir.path() / "Retorno" / "pasta-sit.xml");
    // "*-sit.xml*" covers the whole name: "a-sit.xmlx" matches through the
    // last "*", and a folder is never a result.
    EXPECT_EQ(platform::ListFiles(dir.str() + "Retorno\\", "*-sit.xml*"),
              (std::vector<std::string>{"A-sit.xml", "a-sit.xmlx", "b-sit.xml", "c-SIT.XML.old"}));
    EXPECT_EQ(platform::ListFiles(dir.str() + "Retorno\\", "*.xml"),
              (std::vector<std::string>{"A-sit.xml", "b-sit.xml"}));
    EXPECT_THROW(platform::ListFiles(dir.str() + "semRetorno\\", "*"), Error);
}

TEST(Win32Files, AMoveNeverReplacesAndTheArrivingFileTakesAFreeName) {
    Folder dir;
    dir.Write("Retorno\\OK\\MDFe1-eve.xml", "inclusao");
    struct Case {
        const char* arriving;
        const char* content;
        const char* gets;
    } cases[] = {
        {"MDFe1-eve.xml", "encerramento", "MDFe1-eve.2.xml"},
        {"mdfe1-EVE.xml", "cancelamento", "mdfe1-EVE.3.xml"},   // Windows' names ignore case
        {"novo-sit.xml", "primeiro", "novo-sit.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arriving);
        const std::string from = dir.Write(std::string("Retorno\\") + c.arriving, c.content);
        EXPECT_EQ(platform::MoveFileKeepingBoth(from, dir.str() + "Retorno\\OK\\" + c.arriving),
                  dir.str() + "Retorno\\OK\\" + c.gets);
        EXPECT_EQ(dir.Read(std::string("Retorno\\OK\\") + c.gets), c.content);
        EXPECT_FALSE(fs::exists(dir.path() / "Retorno" / c.arriving));
    }
    EXPECT_EQ(dir.Read("Retorno\\OK\\MDFe1-eve.xml"), "inclusao");
    // Into a folder that is not there: the file stays.
    const std::string left = dir.Write("Retorno\\x-sit.xml", "fica");
    EXPECT_FALSE(platform::MoveFileKeepingBoth(left, dir.str() + "Erro\\x-sit.xml"));
    EXPECT_EQ(dir.Read("Retorno\\x-sit.xml"), "fica");
}

// The folders of a pass, held open: listed, read and moved through their
// handles, and not to be renamed away while held.
TEST(Win32Files, AHeldFolderIsListedReadAndMovedThroughItsHandle) {
    Folder dir;
    dir.Write("raiz\\123\\Retorno\\a-mdfe.err", "a\r\nsegunda");
    dir.Write("raiz\\123\\Retorno\\b-mdfe.err", "b");
    dir.Write("raiz\\123\\Erro\\b-mdfe.err", "antigo");
    const std::string raiz = dir.str() + "raiz\\";
    platform::HeldFolder retorno(raiz, raiz + "123\\Retorno\\");
    platform::HeldFolder erro(raiz, raiz + "123\\Erro");
    EXPECT_THROW(platform::HeldFolder(raiz, raiz + "456\\Retorno\\"), Error);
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
    { platform::HeldFolder released = std::move(retorno); }
    EXPECT_TRUE(::MoveFileExW(held.c_str(), away.c_str(), 0));
}

// "x.err" arriving where x.2.err to x.10000.err were planted: one listing of
// the folder and one more name, not ten thousand tries.
TEST(Win32Files, ATakenNameCostsOneListingNotATryPerName) {
    Folder dir;
    dir.Write("Erro\\x.err", "0");
    for (int n = 2; n <= 10000; ++n) dir.Write("Erro\\x." + std::to_string(n) + ".err", "0");
    dir.Write("Retorno\\x.err", "novo");
    platform::HeldFolder retorno(dir.str() + "Retorno");
    platform::HeldFolder erro(dir.str() + "Erro");
    const auto before = platform::detail::CountedMoveLookUps();
    EXPECT_EQ(retorno.MoveTo("x.err", erro), "x.10001.err");
    const auto after = platform::detail::CountedMoveLookUps();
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
    EXPECT_TRUE(platform::HeldFolder(raiz, raiz + "123\\").Path() == raiz + "123\\");
    EXPECT_THROW(platform::HeldFolder(raiz, raiz + "456\\"), platform::FolderIsLink);
    EXPECT_THROW(platform::HeldFolder(raiz, raiz + "456\\Retorno\\"), platform::FolderIsLink);
    EXPECT_FALSE(platform::CreateFolderBelow(raiz, raiz + "456\\Retorno\\"));
    EXPECT_TRUE(platform::HasLinkBelow(raiz, raiz + "456\\"));
    EXPECT_TRUE(fs::is_empty(U8(std::string("Z:") + links + "/fora")));
}

// A path that is no exact UTF-8 is never opened under the name its lossy
// conversion would give, and a listed name that is no exact UTF-16 is
// never converted into another (Wine makes no such name to list).
TEST(Win32Files, NamesWhoseConversionIsNotExactAreNeverOpenedAsOthers) {
    Folder dir;
    dir.Write("a\xEF\xBF\xBD-sit.xml", "U+FFFD");   // what "a\xE7-sit.xml" would become
    EXPECT_THROW(platform::ReadPlainFile(dir.str() + "a\xE7-sit.xml", kMaxTreeFileBytes), Error);
    EXPECT_FALSE(platform::PlainFileExists(dir.str() + "a\xE7-sit.xml"));
    EXPECT_EQ(platform::win32::WidenExact("a\xE7"), std::nullopt);
    EXPECT_EQ(platform::win32::NarrowExact(std::wstring(L"a") + wchar_t(0xD800)), std::nullopt);
}

// What "Sim" to the question about a rejected file starts: never the
// shell nor explorer, which read the name as their own parameters (a file
// "run.exe,x-mdfe.err" made explorer start the "run.exe" beside it), but
// Notepad from the system folder with the path quoted as one argument; and
// never a name that is more than a document's.
TEST(Win32Services, AFileIsShownByNotepadWithItsPathAsOneArgument) {
    wchar_t system[MAX_PATH + 1] = {};
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH + 1), 0u);
    const std::string notepad = win32::Narrow(system) + "\\notepad.exe";
    const std::string path = "C:\\MDFe\\123\\Erro\\lote 1 (c\xC3\xB3pia)-rec.err";
    EXPECT_EQ(platform::ViewerFor(path), (platform::FileViewer{notepad, "\"" + path + "\""}));
    EXPECT_TRUE(fs::exists(test::U8(notepad)));
    for (const char* name : {"run.exe,x-mdfe.err", "a=b-mdfe.err", "%TEMP%-mdfe.err", "x-mdfe.err.exe", "x.lnk"})
        EXPECT_EQ(platform::ViewerFor(std::string("C:\\MDFe\\123\\Erro\\") + name), std::nullopt) << name;
}

// Started with the share as its current folder, the program works from its
// own, and a library planted in the share is never loaded by its bare name.
TEST(Win32Services, TheProgramStartsInItsOwnFolderAndLoadsNothingFromTheShare) {
    Folder share, program;
    wchar_t system[MAX_PATH + 1] = {};
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH + 1), 0u);
    ASSERT_TRUE(::CopyFileW((std::wstring(system) + L"\\version.dll").c_str(),
                            (share.path() / "velmora-plantada.dll").wstring().c_str(), FALSE));
    wchar_t before[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH + 1, before);
    ASSERT_TRUE(::SetCurrentDirectoryW(share.path().wstring().c_str()));
    {
        test::ProgramAt at(program.str() + "velmoraMonitorMDFe.exe");
        platform::StartInProgramFolder();
    }
    wchar_t now[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH + 1, now);
    EXPECT_EQ(fs::equivalent(fs::path(now), program.path()), true) << win32::Narrow(now);
    HMODULE planted = ::LoadLibraryW(L"velmora-plantada.dll");
    EXPECT_EQ(planted, nullptr);
    if (planted) ::FreeLibrary(planted);
    // With the share current again, the bare name is still not looked for
    // there.
    ASSERT_TRUE(::SetCurrentDirectoryW(share.path().wstring().c_str()));
    planted = ::LoadLibraryW(L"velmora-plantada.dll");
    EXPECT_EQ(planted, nullptr);
    if (planted) ::FreeLibrary(planted);
    ::SetCurrentDirectoryW(before);
}

TEST(Win32Files, TreeFilesAreReadWithinTheirLimits) {
    Folder dir;
    const std::string file = dir.Write("a-sit.xml", "<retConsSitMDFe/>\r\nresto");
    EXPECT_EQ(platform::ReadPlainFile(file, kMaxTreeFileBytes), "<retConsSitMDFe/>\r\nresto");
    EXPECT_THROW(platform::ReadPlainFile(file, 4), platform::FileTooLarge);
    EXPECT_THROW(platform::ReadPlainFile(dir.str() + "nada.xml", kMaxTreeFileBytes), Error);
    EXPECT_THROW(platform::ReadPlainFile(dir.str(), kMaxTreeFileBytes), Error);   // a folder is no result
    EXPECT_EQ(platform::ReadFirstLine(file), "<retConsSitMDFe/>");
    EXPECT_TRUE(platform::PlainFileExists(file));
    EXPECT_FALSE(platform::PlainFileExists(dir.str() + "nada.xml"));
}

TEST(Win32Files, TheMarkerIsNotReadWhileAnotherProgramWritesIt) {
    Folder dir;
    const std::string marker = dir.Write("Dados\\Conectado.txt", "DESCONECTAR\r\n");
    {
        std::ofstream writer(dir.path() / "Dados" / "Conectado.txt", std::ios::app);
        ASSERT_TRUE(writer);
        EXPECT_EQ(platform::ReadFirstLineSharedRead(marker), std::nullopt);
        EXPECT_EQ(platform::ReadFirstLine(marker), "DESCONECTAR");   // the plain read does not care
    }
    EXPECT_EQ(platform::ReadFirstLineSharedRead(marker), "DESCONECTAR");
}

TEST(Win32Files, LastWriteTimeIsLocalAtTheResolutionOfDosDates) {
    Folder dir;
    const std::string file = dir.Write("velmoraMonitorMDFe.exe", "x");
    const auto when = platform::LastWriteTime(file);
    ASSERT_TRUE(when);
    EXPECT_EQ(when->second % 2, 0);
    EXPECT_GE(when->year, 2024);
    EXPECT_EQ(platform::LastWriteTime(dir.str() + "nada.exe"), std::nullopt);
}

TEST(Win32Services, IniFilesTheJournalAndProcesses) {
    Folder dir;
    // The ERP's INI files are written by Windows programs: CRLF, ANSI text.
    const std::string ini =
        dir.Write("velmoraempresa.ini", "[IniServidor]\r\nnomearquivo=X:\\Sistema\\Dados\\Configura\xE7\xE3o.ini\r\n");
    EXPECT_EQ(platform::ReadProfileString(ini, "IniServidor", "nomearquivo", ""),
              "X:\\Sistema\\Dados\\Configura\xC3\xA7\xC3\xA3o.ini");
    EXPECT_EQ(platform::ReadProfileString(ini, "IniServidor", "falta", "padrao"), "padrao");

    // The journal's folder as a Brazilian user's profile names it.
    for (const std::string folder : {"diario", "Di\xC3\xA1rio Jo\xC3\xA3o"}) {
        SCOPED_TRACE(folder);
        platform::journal::OpenAt(dir.str() + folder);
        EXPECT_NE(platform::journal::Folder(), "");
        platform::journal::Write("arquivo 1-sit.xml: aceito \x1b[31m");
        platform::journal::Close();
        const std::string log = dir.Read(folder + "\\monitor.log");
        EXPECT_NE(log.find("arquivo 1-sit.xml: aceito \\x1b[31m"), std::string::npos) << log;
    }

    EXPECT_TRUE(platform::IsProcessRunning("test_portable.exe"));
    EXPECT_TRUE(platform::IsProcessRunning("TEST_PORTABLE.EXE"));
    EXPECT_FALSE(platform::IsProcessRunning("velmoraEmpresa.exe"));
    EXPECT_NE(platform::ProcessTag(), "");
    EXPECT_EQ(platform::StartProgram(dir.str() + "nao-existe.exe", "", ""), -1);
}

// On a terminal server the process list holds every session's ERP; Wine
// has one session only, so the rule is fed the entries another session's
// programs would give.
TEST(Win32Services, TheExitCheckCountsOnlyTheErpOfTheMonitorsSession) {
    using platform::backend::SessionProcess;
    constexpr std::uint32_t own = 2;
    const struct {
        std::vector<SessionProcess> processes;
        bool running;
    } cases[] = {
        {{{"velmoraEmpresa.exe", 2}}, true},
        {{{"VELMORAEMPRESA.EXE", 2}}, true},
        {{{"velmoraEmpresa.exe", 3}}, false},                             // another user's session
        {{{"velmoraEmpresa.exe", 0}}, false},                             // a service's
        {{{"velmoraEmpresa.exe", std::nullopt}}, false},                  // the system would not tell
        {{{"velmoraEmpresa.exe", 3}, {"velmoraEmpresa.exe", 2}}, true},   // ours among the others
        {{{"velmoraEmpresa4.exe", 2}, {"velmoraEmpresa.exe", 5}}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processes.size());
        EXPECT_EQ(platform::backend::RunsInSession(c.processes, "velmoraEmpresa.exe", own), c.running);
    }
}

TEST(Win32Documents, AResultIsReadThroughTheBackEnd) {
    Folder dir;
    const std::string file =
        dir.Write("1-pro-rec.xml", "\xEF\xBB\xBF<retConsReciMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"
                                   "<cStat>104</cStat><protMDFe><infProt><dhRecbto>2026-12-10T10:16:00-03:00"
                                   "</dhRecbto></infProt></protMDFe></retConsReciMDFe>\r\n");
    pugi::xml_document doc;
    CarregaXml(doc, file);
    pugi::xml_node root = ElementoRaiz(doc);
    EXPECT_EQ(Texto(root, "cStat"), "104");
    EXPECT_EQ(ConverteDataHora(Texto(Container(Container(root, "protMDFe"), "infProt"), "dhRecbto")),
              "10.12.2026 10:16:00");
    const std::string broken = dir.Write("2-pro-rec.xml", "<retConsReciMDFe><cStat>10");
    EXPECT_THROW(CarregaXml(doc, broken), Error);
}

}   // namespace
}   // namespace velmora
