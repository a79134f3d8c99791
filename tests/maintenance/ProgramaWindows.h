#pragma once
// A small Windows program as the download must find it: the MZ header, its
// e_lfanew pointing at "PE\0\0", a 32-bit optional header and one code
// section whose bytes end the file. 1024 bytes.
#include <cstdint>
#include <string>

namespace velmora::test {

inline void Put16(std::string& bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}
inline void Put32(std::string& bytes, size_t at, uint32_t value) {
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

inline std::string ProgramaWindows() {
    std::string exe(0x400, '\0');
    exe.replace(0, 2, "MZ");
    Put32(exe, 0x3C, 0x40);   // e_lfanew
    exe.replace(0x40, 4, std::string("PE\0\0", 4));
    Put16(exe, 0x44, 0x14C);     // i386
    Put16(exe, 0x46, 1);         // one section
    Put16(exe, 0x54, 0xE0);      // optional header size
    Put16(exe, 0x56, 0x0102);    // executable, 32-bit
    Put16(exe, 0x58, 0x10B);     // PE32
    Put32(exe, 0x58 + 92, 16);   // data directories
    const size_t section = 0x58 + 0xE0;
    exe.replace(section, 5, ".text");
    Put32(exe, section + 8, 0x200);     // virtual size
    Put32(exe, section + 12, 0x1000);   // virtual address
    Put32(exe, section + 16, 0x200);    // raw size
    Put32(exe, section + 20, 0x200);    // raw position: the file's second half
    for (size_t i = 0x200; i < exe.size(); ++i) exe[i] = static_cast<char>(0xC3);   // ret
    return exe;
}

}   // namespace velmora::test
