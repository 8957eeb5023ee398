// What a Linux update must be: an ELF executable for the build's machine.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <string>

#include "platform/updater/linux_program.hpp"
#include "test_support.hpp"

namespace zuva::updater {
namespace {

using namespace std::string_literals;

using testing::elf_head;

// Each case pairs a header with an architecture name. check_linux_program must accept only 64-bit
// little-endian ET_EXEC or ET_DYN files with a nonzero entry point whose machine matches that
// name, and every refusal message must start with one fixed text.
TEST(LinuxProgram, OnlyAnExecutableForTheMachineIsAProgram) {
    // The first kProgramHeadBytes bytes of a program the build itself made, checked against the
    // build's own architecture.
    const std::string recorder = testing::read_file(ZUVA_RECORDER_PROGRAM).substr(0, kProgramHeadBytes);
    std::string no_entry = elf_head(ELFCLASS64, ELFDATA2LSB, ET_EXEC, EM_X86_64);
    // Zeroes the 8-byte e_entry field at its offset in Elf64_Ehdr, leaving the rest of the header
    // valid.
    std::memset(no_entry.data() + offsetof(Elf64_Ehdr, e_entry), 0, 8);
    struct Case {
        const char* label;
        std::string head;
        const char* architecture;
        bool program;
    };
    // Non-ELF heads are padded with zeros, so their refusal comes from their kind and not from
    // their length. "riscv64" is refused even under a valid x86-64 header, and a header cut to 40
    // bytes is shorter than the 64-byte Elf64_Ehdr.
    const Case cases[] = {
        {"the suite's own program", recorder, kBuildTarget.architecture.data(), true},
        {"x86-64 executable", elf_head(ELFCLASS64, ELFDATA2LSB, ET_EXEC, EM_X86_64), "x86_64", true},
        {"x86-64 position-independent", elf_head(ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_X86_64), "x86_64", true},
        {"aarch64 executable", elf_head(ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_AARCH64), "aarch64", true},
        {"aarch64 under x86_64", elf_head(ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_AARCH64), "x86_64", false},
        {"x86-64 under aarch64", elf_head(ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_X86_64), "aarch64", false},
        {"32-bit ELF", elf_head(ELFCLASS32, ELFDATA2LSB, ET_EXEC, EM_X86_64), "x86_64", false},
        {"big-endian ELF", elf_head(ELFCLASS64, ELFDATA2MSB, ET_EXEC, EM_X86_64), "x86_64", false},
        {"object file", elf_head(ELFCLASS64, ELFDATA2LSB, ET_REL, EM_X86_64), "x86_64", false},
        {"core dump", elf_head(ELFCLASS64, ELFDATA2LSB, ET_CORE, EM_X86_64), "x86_64", false},
        {"no entry point", no_entry, "x86_64", false},
        {"unknown architecture", elf_head(ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_X86_64), "riscv64", false},
        {"cut header", elf_head(ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_X86_64).substr(0, 40), "x86_64", false},
        {"Windows program", "MZ\x90\x00\x03"s + std::string(80, '\0'), "x86_64", false},
        {"compound file", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s + std::string(80, '\0'), "x86_64", false},
        {"ZIP archive", "PK\x03\x04"s + std::string(80, '\0'), "x86_64", false},
        {"script", "#!/bin/sh\nexec /bin/sh -c 'echo installed'\n" + std::string(40, '#'), "x86_64", false},
        {"empty", "", "x86_64", false},
    };
    for (const Case& c : cases) {
        // Labels any failing expectation with the case.
        SCOPED_TRACE(c.label);
        const Status checked = check_linux_program(c.head, c.architecture);
        EXPECT_EQ(checked.ok(), c.program);
        if (!checked.ok()) {
            EXPECT_TRUE(
                checked.error().message.starts_with("the download is not an installer of a known kind"))
                << checked.error().message;
        }
    }
}

}  // namespace
}  // namespace zuva::updater
