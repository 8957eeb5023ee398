#pragma once
// The body module's bytes inside the program's own file (body_image.cpp), from start to end.
// Hidden: they belong to this file alone and are reached without a table of addresses.

extern "C" {
__attribute__((visibility("hidden"))) extern const unsigned char zuva_body_image_start[];
__attribute__((visibility("hidden"))) extern const unsigned char zuva_body_image_end[];
}
