/*
 * Decides from a download's first bytes whether it is a 64-bit, little-endian ELF executable for
 * the wanted machine. check_linux_program copies the header into an Elf64_Ehdr and tests its
 * fields one after another, returning at the first failure an error that not_known builds with the
 * reason; machine_of maps the architecture name to the ELF machine number the header must carry.
 */
#include "platform/updater/linux_program.hpp"

#include <elf.h>

#include <cstdint>
#include <cstring>

namespace zuva::updater {
namespace {

Error not_known(std::string_view why) {
    return Error("the download is not an installer of a known kind: " + std::string(why));
}

// Only the two names tested map to a machine; any other name gives EM_NONE, which
// check_linux_program refuses, so for an unlisted architecture no download passes.
std::uint16_t machine_of(std::string_view architecture) {
    if (architecture == "x86_64")
        return EM_X86_64;
    if (architecture == "aarch64")
        return EM_AARCH64;
    return EM_NONE;
}

}  // namespace

Status check_linux_program(std::string_view head, std::string_view architecture) {
    // The size test comes first so that the memcmp and memcpy below never read past `head`; a head
    // shorter than sizeof(Elf64_Ehdr), 64 bytes, is refused.
    if (head.size() < sizeof(Elf64_Ehdr) || std::memcmp(head.data(), ELFMAG, SELFMAG) != 0)
        return not_known("it is no ELF file");
    Elf64_Ehdr header;
    // Copying into a local struct, rather than casting the pointer, avoids relying on the string's
    // bytes being aligned for the header's fields.
    std::memcpy(&header, head.data(), sizeof header);
    if (header.e_ident[EI_CLASS] != ELFCLASS64)
        return not_known("it is no 64-bit ELF file");
    // The fields below are read in the machine's own order, which every supported target shares
    // with the file only when the file is little-endian.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the ELF check reads little-endian fields");
    if (header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_ident[EI_VERSION] != EV_CURRENT ||
        header.e_version != EV_CURRENT)
        return not_known("its ELF header is of another byte order or version");
    if (header.e_type != ET_EXEC && header.e_type != ET_DYN)
        return not_known("it is no executable");
    const std::uint16_t wanted = machine_of(architecture);
    if (wanted == EM_NONE || header.e_machine != wanted)
        return not_known("it is built for another machine");
    // With e_phnum zero there are no program headers for the loader to map; both tests give the
    // same reason.
    if (header.e_entry == 0 || header.e_phnum == 0)
        return not_known("it has no entry point");
    return {};
}

}  // namespace zuva::updater
