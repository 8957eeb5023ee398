/*
 * Wraps pthreads: spawn_thread starts a thread on a heap StartBlock that the thread takes over,
 * and returns a JoinHandle whose Native holds the pthread_t and whether it can still be joined or
 * detached. A handle that is destroyed or overwritten without a join detaches its thread, so no
 * thread is left neither joined nor detached.
 */
#include "platform/core/threads.hpp"

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace zuva::platform {

struct JoinHandle::Native {
    pthread_t thread{};
    bool joinable = true;
};

JoinHandle::JoinHandle(JoinHandle&& other) noexcept = default;
JoinHandle& JoinHandle::operator=(JoinHandle&& other) noexcept {
    if (this != &other) {
        // The thread this handle held is detached before it takes the other's.
        detach();
        native_ = std::move(other.native_);
    }
    return *this;
}
JoinHandle::~JoinHandle() {
    detach();
}

bool JoinHandle::join() {
    if (!native_ || !native_->joinable)
        return false;
    // Cleared before the join, so a later detach or a second join does nothing to the thread.
    native_->joinable = false;
    return pthread_join(native_->thread, nullptr) == 0;
}

void JoinHandle::detach() {
    if (native_ && native_->joinable) {
        native_->joinable = false;
        pthread_detach(native_->thread);
    }
}

std::string os_error_text(int error_number) {
    char buffer[256] = {};
    // GNU strerror_r returns the text, which may or may not live in the buffer.
    const char* text = strerror_r(error_number, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

namespace {

struct StartBlock {
    std::function<void()> body;
};

void* thread_entry(void* raw) noexcept {
    // Takes ownership of the block, so the body is freed when the thread ends.
    std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(raw));
    try {
        block->body();
    } catch (...) {
        // An exception that escapes a thread body is a bug; end the process as a failure would.
        std::terminate();
    }
    return nullptr;
}

}  // namespace

Result<JoinHandle> spawn_thread(std::optional<std::string> name, std::optional<std::size_t> stack_size,
                                std::function<void()> body) {
    pthread_attr_t attributes;
    if (int rc = pthread_attr_init(&attributes); rc != 0)
        return Error(os_error_text(rc));
    if (stack_size) {
        if (int rc = pthread_attr_setstacksize(&attributes, *stack_size); rc != 0) {
            pthread_attr_destroy(&attributes);
            return Error(os_error_text(rc));
        }
    }
    auto block = std::make_unique<StartBlock>(StartBlock{std::move(body)});
    pthread_t thread{};
    int rc = pthread_create(&thread, &attributes, &thread_entry, block.get());
    pthread_attr_destroy(&attributes);
    if (rc != 0)
        return Error(os_error_text(rc));
    // Released only after pthread_create succeeded; on failure the unique_ptr still frees the
    // block.
    block.release();  // owned by the thread now
    if (name) {
        // Linux limits thread names to 16 bytes including the terminator, and pthread_setname_np
        // fails on a longer one.
        std::string cut = name->substr(0, 15);
        pthread_setname_np(thread, cut.c_str());
    }
    JoinHandle handle;
    handle.native_ = std::make_unique<JoinHandle::Native>();
    handle.native_->thread = thread;
    return handle;
}

void sleep_for(std::chrono::seconds seconds, std::chrono::nanoseconds nanoseconds) {
    std::this_thread::sleep_for(seconds + nanoseconds);
}

}  // namespace zuva::platform
