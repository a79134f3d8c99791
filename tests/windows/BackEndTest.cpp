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
