// The shell link the first run puts on a Windows desktop, read back through
// the shell under Wine.
#include <gtest/gtest.h>

#include <string>

#include "platform/FileSystem.h"
#include "platform/Shortcut.h"
#include "platform/win32/Com.h"
#include "platform/win32/Wide.h"

// After Wide.h, which includes windows.h without its min and max macros.
#include <objidl.h>
#include <shobjidl.h>

namespace velmora {
namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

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

TEST(Shortcut, TheFirstRunShortcutStartsTheProgramFromItsFolderAndIsReplaced) {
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

    platform::RemoveFile(link);
}

}   // namespace
}   // namespace velmora
