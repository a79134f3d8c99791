// What the Windows program's start-up asks of the system besides files: the
// session's single-instance marker, the user's date and number settings the
// version line and counters are written with, the Firebird client library,
// which this machine does not have (so a session fails with the reason the
// user reads), and the desktop shortcut of the first run, read back through
// the shell.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Errors.h"
#include "platform/DatabaseClient.h"
#include "platform/FileSystem.h"
#include "platform/Locale.h"
#include "platform/SingleInstance.h"
#include "platform/Shortcut.h"
#include "platform/win32/Com.h"
#include "platform/win32/Wide.h"
#include "tests/support/TempDir.h"

#include <objidl.h>
#include <shobjidl.h>

namespace velmora {
namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

namespace fs = std::filesystem;

using test::TempDir;

// One holder per marker, whichever letter case names its file; the next
// one gets it as soon as the holder lets go; and something other than a
// file where the marker goes is refused, not opened through.
TEST(Win32SingleInstance, OneHolderPerMarkerWhateverTheLetterCase) {
    TempDir folder;
    {
        platform::InstanceLock first(folder.Native("velmora Monitor MDF-e.lock"));
        ASSERT_TRUE(first.TryAcquire());
        EXPECT_TRUE(first.TryAcquire());   // held already
        platform::InstanceLock second(folder.Native("VELMORA MONITOR MDF-E.LOCK"));
        EXPECT_FALSE(second.TryAcquire());
        EXPECT_FALSE(second.Held());
    }
    platform::InstanceLock next(folder.Native("velmora Monitor MDF-e.lock"));
    EXPECT_TRUE(next.TryAcquire());

    fs::create_directories(fs::path(Widen(folder.Native("pasta.lock"))));
    platform::InstanceLock onAFolder(folder.Native("pasta.lock"));
    EXPECT_THROW(onAFolder.TryAcquire(), platform::InstanceLockUnavailable);
    EXPECT_THROW(platform::InstanceLock("").TryAcquire(), platform::InstanceLockUnavailable);
}

// The version line's date and time, and the counters' grouping, come from
// the user's settings: a file last written on 25 March 2019 at 14:37:22
// reads as each locale writes it. scripts/windows.sh runs the tests with
// Brazilian settings; the other rows say what another workstation shows.
TEST(Win32Locale, TheVersionLineAndCountersFollowTheUsersSettings) {
    struct Case {
        const wchar_t* locale;
        const char* dateTime;
        const char* thousands;
    };
    const Case cases[] = {
        {L"pt-BR", "25/03/2019 14:37:22", "1.234.567"},
        {L"en-US", "3/25/2019 2:37:22 PM", "1,234,567"},
    };
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = L"";
    ASSERT_GT(::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH), 0);
    const Case* expected = nullptr;
    for (const Case& c : cases)
        if (std::wstring(name) == c.locale) expected = &c;
    if (!expected) GTEST_SKIP() << "no expectations for the locale " << Narrow(name);

    TempDir folder;
    const std::string file = folder.Native("velmoraMonitorMDFe.exe");
    std::ofstream(fs::path(Widen(file))) << "program";
    SYSTEMTIME local{2019, 3, 1, 25, 14, 37, 22, 0}, utc{};
    ASSERT_TRUE(::TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
    FILETIME written{};
    ASSERT_TRUE(::SystemTimeToFileTime(&utc, &written));
    {
        platform::win32::UniqueHandle handle(::CreateFileW(Widen(file).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(handle);
        ASSERT_TRUE(::SetFileTime(handle.Get(), nullptr, nullptr, &written));
    }
    const auto when = platform::LastWriteTime(file);
    ASSERT_TRUE(when);
    const platform::ScopedLocale users(platform::UserLocale());
    EXPECT_EQ(platform::FormatShortDate(*when) + " " + platform::FormatLongTime(*when), expected->dateTime);
    EXPECT_EQ(platform::FormatThousands(1234567), expected->thousands);
}

// No fbclient.dll beside the test, in the system folder or in a Firebird
// installation: the client cannot be had, and every try says why.
TEST(Win32DatabaseClient, WithoutFbclientDllASessionFailsWithTheReason) {
    try {
        platform::DatabaseClientMaster();
        FAIL() << "fbclient.dll was found; this machine is expected not to have it";
    } catch (const platform::ClientLibraryMissing& e) {
        EXPECT_NE(e.Message().find("fbclient.dll"), std::string::npos) << e.Message();
    }

    // The session gets it as an unreachable database, which the start-up
    // shows as its connection message (type name and text).
    db::Connection connection("IBD_BancoDados", "C:\\velmora\\dados\\velmora.fdb",
                              db::ConnectionOptions{.user = "sysdba", .password = "quarzbell"});
    try {
        connection.Connect();
        FAIL() << "connected without a client library";
    } catch (const db::DatabaseUnreachable& e) {
        EXPECT_STREQ(e.TypeName(), "EDatabaseError");
        EXPECT_NE(e.Message().find("Não foi possível carregar fbclient.dll"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(connection.Connected());
}

// A shell link as the shell reads it back: its target and working folder.
struct LinkRead {
    std::string target, folder, description;
};
LinkRead ReadLink(const std::string& path) {
    LinkRead read;
    platform::win32::ComRef<IShellLinkW> link;
    platform::win32::ComRef<IPersistFile> file;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.OutVoid())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, file.OutVoid())) ||
        FAILED(file->Load(Widen(path).c_str(), STGM_READ)))
        return read;
    wchar_t text[MAX_PATH] = L"";
    if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) read.target = Narrow(text);
    if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) read.folder = Narrow(text);
    if (SUCCEEDED(link->GetDescription(text, MAX_PATH))) read.description = Narrow(text);
    return read;
}

TEST(Win32Shortcut, TheFirstRunShortcutStartsTheProgramFromItsFolderAndIsReplaced) {
    platform::win32::ComApartment com;
    ASSERT_TRUE(com.Usable());
    const std::string desktop = platform::DesktopFolder();
    ASSERT_FALSE(desktop.empty());
    EXPECT_EQ(desktop.back(), '\\');
    ASSERT_TRUE(platform::FolderExists(desktop)) << desktop;

    const std::string name = "Novo velmoraMonitorMDFe teste";
    const std::string link = desktop + name + ".lnk";
    ASSERT_TRUE(platform::CreateDesktopShortcut(name, "velmoraMonitorMDFe", "C:\\velmora\\velmoraMonitorMDFe.exe"));
    LinkRead read = ReadLink(link);
    EXPECT_EQ(read.target, "C:\\velmora\\velmoraMonitorMDFe.exe");
    EXPECT_EQ(read.folder, "C:\\velmora");
    EXPECT_EQ(read.description, "velmoraMonitorMDFe");

    // An older read-only shortcut of that name gives way to the new one.
    ::SetFileAttributesW(Widen(link).c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(
        platform::CreateDesktopShortcut(name, "velmoraMonitorMDFe", "D:\\Sistema João\\velmoraMonitorMDFe.exe"));
    read = ReadLink(link);
    EXPECT_EQ(read.target, "D:\\Sistema João\\velmoraMonitorMDFe.exe");
    EXPECT_EQ(read.folder, "D:\\Sistema João");

    platform::DeleteFile(link);
}

}   // namespace
}   // namespace velmora
