#pragma once
// The body module's bytes inside the program's own file (body_image.cpp), from start to end.

extern "C" {
extern const unsigned char zuva_body_image_start[];
extern const unsigned char zuva_body_image_end[];
}
