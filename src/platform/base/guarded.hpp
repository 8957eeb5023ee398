#pragma once
// A mutex-guarded value with a poisoned flag. A guard that sees a new exception in flight when it is
// released marks the value poisoned for good: readers then treat it as holding nothing and writers
// drop their writes, so a half-done update is never trusted.

#include <exception>
#include <mutex>
#include <utility>

namespace zuva::platform {

// Puts a value back to its start (empty, not poisoned) between test cases. Declared here, defined
// only in the tests' support code: the program itself has no way to clear a poisoned value.
struct GuardedValueTestReset;

template <typename T>
class GuardedValue {
  public:
    GuardedValue() = default;
    explicit GuardedValue(T initial) : value_(std::move(initial)) {}
    GuardedValue(const GuardedValue&) = delete;
    GuardedValue& operator=(const GuardedValue&) = delete;

    class Guard {
      public:
        Guard(GuardedValue& owner)  // NOLINT: taken by GuardedValue::lock
            : owner_(&owner), lock_(owner.mutex_), exceptions_at_lock_(std::uncaught_exceptions()) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard(Guard&& other) noexcept = default;
        ~Guard() {
            if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_lock_)
                owner_->poisoned_ = true;
        }

        bool poisoned() const noexcept { return owner_->poisoned_; }
        T& value() noexcept { return owner_->value_; }
        const T& value() const noexcept { return owner_->value_; }

      private:
        GuardedValue* owner_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_at_lock_;
    };

    Guard lock() { return Guard(*this); }

  private:
    friend struct GuardedValueTestReset;
    std::mutex mutex_;
    T value_{};
    bool poisoned_ = false;
};

}  // namespace zuva::platform
