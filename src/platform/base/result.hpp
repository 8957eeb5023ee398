#pragma once
// Result types for expected failures: a value or an Error, never an exception.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace zuva {

// An expected failure, carried as the diagnostic text that callers pass on or show.
struct Error {
    std::string message;

    Error() = default;
    explicit Error(std::string text) : message(std::move(text)) {}
};

template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit by design
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const& {
        assert(!ok());
        return std::get<1>(state_);
    }
    Error&& error() && {
        assert(!ok());
        return std::get<1>(std::move(state_));
    }

    template <typename U>
    T value_or(U&& fallback) const& {
        return ok() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
    }

  private:
    std::variant<T, Error> state_;
};

// Success that carries nothing.
struct Unit {};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Unit) {}                                                   // NOLINT
    Result(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT

    bool ok() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return ok(); }
    const Error& error() const& {
        assert(failed_);
        return error_;
    }
    Error&& error() && {
        assert(failed_);
        return std::move(error_);
    }

  private:
    Error error_;
    bool failed_ = false;
};

using Status = Result<void>;

inline Error make_error(std::string text) {
    return Error(std::move(text));
}

}  // namespace zuva

// Hands the failure of a result on to the caller, whose own result takes the Error: the statement
// form of TRY. `result` is a result-valued expression, or a named result, which the failure is
// moved out of; on success nothing happens and a named result keeps its value.
#define ZUVA_TRY(result)                                \
    do {                                                \
        auto&& zuva_try_result_ = (result);             \
        if (!zuva_try_result_)                          \
            return std::move(zuva_try_result_).error(); \
    } while (false)
