#pragma once
// What makes a download the updater: a whole Windows program (PE), checked
// from the first bytes of the body and its size, before it is kept.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Why a body of `size` bytes beginning with `head` is not a whole
// Windows program; empty when it is one. A program cut short still has its
// headers, but its sections (and its signature, when signed) then reach past
// its end: that tells a truncated body even when no Content-Length came.
std::string WhyNotAWindowsProgram(std::string_view head, std::uint64_t size);

}   // namespace velmora
