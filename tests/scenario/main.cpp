// The program's detached threads (status poll, update check, run time) outlive each test, as they
// outlive setup in the program; like the program, the test process ends without running static
// destructors under them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(result);
}
