#pragma once
// The program comes in two halves in one file. The entry (main.cpp) claims the single instance with
// nothing but the C and C++ run-time loaded, so that a second launch hands off and ends in a few
// milliseconds; only a launch that stays loads the body (body.cpp, a module), which holds the
// toolkit, the web engine and the rest of the program. Loading those libraries alone takes far
// longer than the whole hand-off. The body module is built into the entry's file (body_image.cpp)
// and loaded from memory, so the program is that one file: an update that replaces it replaces
// all of it, and nothing beside it is ever looked for.

extern "C" {

// What the entry decided, handed to the body.
struct ZuvaEntryClaim {
    enum Kind : int {
        kNone = 0,     // no claim made: the body's single-instance extension claims as usual
        kPrimary = 1,  // this launch holds the lock and the listening socket below
        kAlone = 2,    // no hand-off is possible: carry on as a full instance that takes none
    };
    int kind;
    int lock_fd;              // kPrimary only: the lock file, flock held
    int listening_fd;         // kPrimary only: the bound, listening socket
    const char* socket_path;  // kPrimary only: where that socket is
};

// The body's entry: takes over the descriptors of `claim` and runs the program; never returns.
typedef void (*ZuvaBodyMain)(int argc, char** argv, const ZuvaEntryClaim* claim);

}  // extern "C"

// The body's entry's symbol.
inline constexpr const char* kZuvaBodySymbol = "zuva_desktop_body_main";
