// The body's bytes, built into the program's own file (see entry.hpp). They sit in a read-only
// section of their own, on page boundaries, so that a launch that hands off never reads a page of
// them and a launch that stays can drop them again once it has copied them.

#include "body_image.hpp"

#ifndef ZUVA_BODY_IMAGE
#error "ZUVA_BODY_IMAGE names the body module to build in"
#endif

// The assembler reads the file at build time; the build relinks the program when the file changes.
__asm__(
    ".pushsection .rodata.zuva_body_image,\"a\",@progbits\n"
    ".balign 65536\n"  // the largest page size of the targets we build for
    ".globl zuva_body_image_start\n"
    ".hidden zuva_body_image_start\n"
    "zuva_body_image_start:\n"
    ".incbin \"" ZUVA_BODY_IMAGE
    "\"\n"
    ".globl zuva_body_image_end\n"
    ".hidden zuva_body_image_end\n"
    "zuva_body_image_end:\n"
    ".balign 65536\n"
    ".popsection\n");
