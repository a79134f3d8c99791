#pragma once
// UTF-16 text as UTF-8, for what the Windows stand-ins and the probe write
// for the Linux side to read.
#include <windows.h>

#include <string>

namespace velmora::test::wine {

inline std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

}   // namespace velmora::test::wine
