#pragma once
// What a Linux download must be: the new program file itself, an ELF executable for the build's
// architecture.

#include <cstddef>
#include <string_view>

#include "platform/base/result.hpp"
#include "platform/updater/update_target.hpp"

namespace zuva::updater {

// The bytes of the file's start that the check reads: the ELF64 file header.
inline constexpr std::size_t kProgramHeadBytes = 64;

// Checks the first bytes of a download: "\x7F" "ELF", 64-bit, little-endian, ELF version 1, an
// executable (fixed or position-independent) for `architecture` (x86_64: EM_X86_64, aarch64:
// EM_AARCH64) with an entry point. Anything else (a Windows program, a compound file, an archive,
// a script, an ELF file of another class or machine) is "not an installer of a known kind".
[[nodiscard]] Status check_linux_program(std::string_view head, std::string_view architecture);

}  // namespace zuva::updater
