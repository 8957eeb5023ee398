#pragma once
// The program's process-wide values (the recorded tray colour and the pending update version) put
// back to their start, so that no test case sees what another left behind. Fixtures that run the
// system's code hold a ProcessValuesReset: it clears the values when the fixture is made and again
// when it goes.

#include <mutex>
#include <stdexcept>

#include "lib/tray/tray_state.hpp"
#include "lib/update/pending_update.hpp"
#include "platform/base/guarded.hpp"

namespace zuva::platform {

struct GuardedValueTestReset {
    template <typename T>
    static void reset(GuardedValue<T>& guarded) {
        std::lock_guard lock(guarded.mutex_);
        guarded.value_ = T{};
        guarded.poisoned_ = false;
    }
    // The stored value, poisoned or not: what a dropped write left in place.
    template <typename T>
    static T raw_value(GuardedValue<T>& guarded) {
        std::lock_guard lock(guarded.mutex_);
        return guarded.value_;
    }
    template <typename T>
    static bool poisoned(GuardedValue<T>& guarded) {
        std::lock_guard lock(guarded.mutex_);
        return guarded.poisoned_;
    }
};

}  // namespace zuva::platform

namespace zuva::test {

inline void reset_process_values() {
    platform::GuardedValueTestReset::reset(CURRENT_TRAY_COLOR);
    platform::GuardedValueTestReset::reset(PENDING_UPDATE_VERSION);
}

// Marks `guarded` poisoned the way the program would: a holder of its guard fails.
template <typename T>
void poison(platform::GuardedValue<T>& guarded) {
    try {
        auto guard = guarded.lock();
        throw std::runtime_error("a holder fails");
    } catch (const std::runtime_error&) {
    }
}

class ProcessValuesReset {
  public:
    ProcessValuesReset() { reset_process_values(); }
    ~ProcessValuesReset() { reset_process_values(); }
    ProcessValuesReset(const ProcessValuesReset&) = delete;
    ProcessValuesReset& operator=(const ProcessValuesReset&) = delete;
};

}  // namespace zuva::test
