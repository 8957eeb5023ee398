// An exception that reaches a C callback ends the process as a failure report does, in every part
// of the GTK backend alike.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/backend/gtk/support/safe_call.hpp"

namespace zuva::gtk {
namespace {

TEST(CallSafely, PassesTheValueThrough) {
    EXPECT_EQ(call_safely("a sum", [] { return 2 + 3; }), 5);
}

TEST(CallSafelyDeathTest, AnEscapedExceptionEndsTheProcessWith101) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(call_safely("a tray menu choice", [] { throw std::runtime_error("boom"); }),
                ::testing::ExitedWithCode(101), "a tray menu choice failed: boom");
    EXPECT_EXIT(call_safely("a tray icon call", [] { throw 7; }), ::testing::ExitedWithCode(101),
                "a tray icon call failed: an unknown exception");
}

}  // namespace
}  // namespace zuva::gtk
