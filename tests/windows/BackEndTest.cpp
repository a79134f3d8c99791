// The Win32 back end of the platform services on a real folder tree, run
// under Wine: listings, moves that keep both files, the tree's read limits,
// the marker's read-only sharing, INI files, the journal, processes, and the
// reading of a result document.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Journal.h"
#include "platform/Processes.h"
#include "platform/backend/Processes.h"
#include "processors/LeituraXml.h"
#include "tests/windows/TempFolder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using test::U8;
using Folder = test::TempFolder;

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

TEST(Win32Files, TreeFilesAreReadWithinTheirLimits) {
    Folder dir;
    const std::string file = dir.Write("a-sit.xml", "<retConsSitMDFe/>\r\nresto");
    EXPECT_EQ(platform::ReadPlainFile(file), "<retConsSitMDFe/>\r\nresto");
    EXPECT_THROW(platform::ReadPlainFile(file, 4), platform::FileTooLarge);
    EXPECT_THROW(platform::ReadPlainFile(dir.str() + "nada.xml"), Error);
    EXPECT_THROW(platform::ReadPlainFile(dir.str()), Error);   // a folder is no result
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
