// What the Windows program's start-up asks of the system besides files: the
// Firebird client library, which this machine does not have (so a session
// fails with the reason the user reads), and the desktop shortcut of the
// first run, read back through the shell.
#include <string>

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Errors.h"
#include "platform/DatabaseClient.h"
#include "platform/FileSystem.h"
#include "platform/Shortcut.h"
#include "platform/win32/Wide.h"

#include <objbase.h>
#include <objidl.h>
#include <shobjidl.h>

namespace velmora {
namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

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
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link))))
        return read;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(Widen(path).c_str(), STGM_READ))) {
            wchar_t text[MAX_PATH] = L"";
            if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) read.target = Narrow(text);
            if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) read.folder = Narrow(text);
            if (SUCCEEDED(link->GetDescription(text, MAX_PATH))) read.description = Narrow(text);
        }
        file->Release();
    }
    link->Release();
    return read;
}

TEST(Win32Shortcut, TheFirstRunShortcutStartsTheProgramFromItsFolderAndIsReplaced) {
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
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
    ::CoUninitialize();
}

}   // namespace
}   // namespace velmora
