// What both systems do with the program's paths: the parts of a path and
// where the program runs from. The Wine drive map, which only the POSIX back
// end has, is in posix/PathsTest.cpp.
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/platform/Helpers.h"
#include "tests/support/ProgramAt.h"
#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

using test::kWindows;

TEST(PathParts, SplitAtTheLastSeparatorOfEitherKind) {
    struct Case {
        std::string path, name, folder, folderWithSeparator;
    } cases[] = {
        {"C:\\App\\Monitor\\velmoraMonitorMDFe.exe", "velmoraMonitorMDFe.exe", "C:\\App\\Monitor",
         "C:\\App\\Monitor\\"},
        {"/usr/local/bin/velmoraMonitorMDFe", "velmoraMonitorMDFe", "/usr/local/bin", "/usr/local/bin/"},
        {"D:\\MDFe/123\\Retorno/a.xml", "a.xml", "D:\\MDFe/123\\Retorno", "D:\\MDFe/123\\Retorno/"},
        {"C:\\App\\Monitor\\", "", "C:\\App\\Monitor", "C:\\App\\Monitor\\"},
        {"C:\\a.exe", "a.exe", "C:", "C:\\"},
        {"plain.txt", "plain.txt", "", ""},
        {"", "", "", ""},
        {"\\", "", "", "\\"},
        {"\\\\srv\\share\\Dados\\Conectado.txt", "Conectado.txt", "\\\\srv\\share\\Dados", "\\\\srv\\share\\Dados\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
        EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(FolderWithSeparatorOf(c.path), c.folderWithSeparator) << c.path;
    }
}

TEST(ExecutablePath, IsTheRunningProgramUnlessALocationIsInPlace) {
    const std::string real = ExecutablePath();
    EXPECT_EQ(FileNameOf(real), kWindows ? "test_portable.exe" : "test_platform");
    // The system's own form: a whole path to the program, with the system's
    // separators, no link on the way.
    const std::filesystem::path program = test::U8(real);
    EXPECT_TRUE(program.is_absolute()) << real;
    EXPECT_TRUE(std::filesystem::is_regular_file(program)) << real;
    EXPECT_EQ(real.find(kWindows ? '/' : '\\'), std::string::npos) << real;
    if (!kWindows) {
        EXPECT_EQ(program, std::filesystem::canonical(program));
    }

    {
        test::ProgramAt outer("C:\\App\\Monitor\\velmoraMonitorMDFe.exe");
        EXPECT_EQ(ExecutablePath(), "C:\\App\\Monitor\\velmoraMonitorMDFe.exe");
        {
            test::ProgramAt inner("/opt/velmora/velmoraMonitorMDFe");
            EXPECT_EQ(ExecutablePath(), "/opt/velmora/velmoraMonitorMDFe");
        }
        EXPECT_EQ(ExecutablePath(), "C:\\App\\Monitor\\velmoraMonitorMDFe.exe");   // the outer one is back
    }
    EXPECT_EQ(ExecutablePath(), real);
}

}   // namespace
}   // namespace velmora::platform
