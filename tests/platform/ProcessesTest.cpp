// The processes service, one contract for both back ends: which names of
// "Erro" are offered to the viewer, the program's folder at start, and the
// splitting of a command line (what a Windows program receives, and what the
// Linux program hands a Windows program run through Wine). Starting
// programs and the exit check are each system's own: posix/ and win32/.
#include "platform/Processes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/Helpers.h"
#include "tests/support/ProgramAt.h"
#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

TEST(ViewableName, OnlyADocumentsNameIsEverOffered) {
    struct Case {
        const char* name;
        bool viewable;
    } cases[] = {
        {"MDFe1-eve.err", true},
        {"000000000000042-rec.ERR", true},
        {"1-sit.xml", true},
        {"lote 1 (c\xC3\xB3pia)-rec.err", true},
        {"1-rec.err.exe", false},
        {"1-rec.err.desktop", false},
        {"run.exe,x-mdfe.err", false},   // explorer split its parameters at "," and "="
        {"a=b-mdfe.err", false},
        {"a\"b-mdfe.err", false},
        {"%SystemRoot%-mdfe.err", false},
        {"a\tb-mdfe.err", false},
        {"a\x7F-mdfe.err", false},
        {"a\xC2\x9B-mdfe.err", false},   // C1
        {"a\xE2\x80\xAE"
         "rre.exe-mdfe.err",
         false},   // right-to-left override
        {"a\xE2\x81\xA6"
         "b-mdfe.err",
         false},                     // an isolate
        {"a\xE7-mdfe.err", false},   // not UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(IsViewableName(c.name), c.viewable) << c.name;
}

// Started with the share as its current folder, the program makes its own
// folder the current one: nothing is ever taken from the share by a bare
// name.
TEST(StartInProgramFolder, TheProgramsFolderBecomesTheCurrentOne) {
    TempDir share, program;
    const std::string before = fs::current_path().string();
    test::ProgramAt at(program.str() + (test::kWindows ? "velmoraMonitorMDFe.exe" : "velmoraMonitorMDFe"));
    fs::current_path(share.path());
    StartInProgramFolder();
    EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(program.path()));
    fs::current_path(before);
}

TEST(SplitCommandLine, WindowsRules) {
    struct Case {
        std::string line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"a b\t c", {"a", "b", "c"}},
        {" ARQUIVO=\"D:\\MDFe\\1\\Enviado\\Autorizados\\201503\\MDFe35-procMDFe.xml\" COPIAS=1 SAIDAERROS=A "
         "CONFIGURACAO=\"12345678000199\"",
         {"ARQUIVO=D:\\MDFe\\1\\Enviado\\Autorizados\\201503\\MDFe35-procMDFe.xml", "COPIAS=1", "SAIDAERROS=A",
          "CONFIGURACAO=12345678000199"}},
        {"ARQUIVO=\"D:\\Meus Documentos\\a b.xml\" x", {"ARQUIVO=D:\\Meus Documentos\\a b.xml", "x"}},
        {"@F1 @MD:\\Atualiza\xC2\xA7Sistema @EC:\\App @AvelmoraMonitorMDFe.exe",
         {"@F1", "@MD:\\Atualiza\xC2\xA7Sistema", "@EC:\\App", "@AvelmoraMonitorMDFe.exe"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"C:\\dir\\ x", {"C:\\dir\\", "x"}},         // backslashes alone are literal
        {"\"C:\\dir\\\\\" x", {"C:\\dir\\", "x"}},   // 2n backslashes + quote: n, the quote closes
        {"a\\\"b", {"a\"b"}},                        // 2n+1: n and a literal quote
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"\"a\"\"b\"", {"a\"b"}},   // a doubled quote inside quotes
        {"\"open to the end", {"open to the end"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

}   // namespace
}   // namespace velmora::platform
