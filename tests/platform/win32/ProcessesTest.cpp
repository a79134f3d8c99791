// What only the Win32 back end of the processes service does: the program's
// own folder and the libraries it loads, programs found by name in any
// letter case, the exit check's session rule. The contract both back ends
// keep is in ../ProcessesTest.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Processes.h"
#include "platform/backend/Processes.h"
#include "platform/win32/Wide.h"
#include "tests/support/ProgramAt.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using test::U8;
using Folder = test::TempDir;
namespace win32 = platform::win32;

// Started with the share as its current folder, the program works from its
// own, and a library planted in the share is never loaded by its bare name.
TEST(Processes, TheProgramStartsInItsOwnFolderAndLoadsNothingFromTheShare) {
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

TEST(Processes, FindsAProgramByNameInAnyLetterCaseAndStartsNoMissingOne) {
    Folder dir;
    EXPECT_TRUE(platform::IsProcessRunning("test_portable.exe"));
    EXPECT_TRUE(platform::IsProcessRunning("TEST_PORTABLE.EXE"));
    EXPECT_FALSE(platform::IsProcessRunning("velmoraEmpresa.exe"));
    EXPECT_NE(platform::ProcessTag(), "");
    EXPECT_EQ(platform::StartProgram(dir.str() + "nao-existe.exe", "", ""), -1);
}

// On a terminal server the process list holds every session's ERP; Wine
// has one session only, so the rule is fed the entries another session's
// programs would give.
TEST(Processes, TheExitCheckCountsOnlyTheErpOfTheMonitorsSession) {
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

}   // namespace
}   // namespace velmora
