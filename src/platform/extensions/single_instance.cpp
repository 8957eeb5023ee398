#include <mutex>

#include "platform/core/app_state.hpp"
#include "platform/extensions/extensions.hpp"
#include "platform/instance/instance.hpp"

namespace zuva::platform {

namespace {

class SingleInstanceExtension final : public Extension {
  public:
    explicit SingleInstanceExtension(SecondInstanceCallback callback) : callback_(std::move(callback)) {}

    std::string_view name() const override { return "single-instance"; }

    Status setup(ApplicationHandle& app) override { return claim(app, /*at_start=*/true); }

    void on_exit() override { release(); }
    // The updated program claims the instance itself as soon as it starts.
    void on_hand_over() override { release(); }
    void on_hand_over_failed(ApplicationHandle& app) override { (void)claim(app, /*at_start=*/false); }

  private:
    Status claim(ApplicationHandle& app, bool at_start) {
        auto& backend = backend_of(app);
        auto arguments = backend.desktop.program_arguments();
        // Taken back after a failed update, a hand-off would reach an instance that started in
        // between: it gets no arguments, so that no link of this start is acted on twice.
        if (!at_start && arguments.size() > 1)
            arguments.resize(1);
        auto claim = instance::claim_instance(app.config().identifier, arguments);
        ZUVA_TRY(claim);
        switch (claim->kind) {
            case instance::Claim::Kind::HandedOff:
                // The running instance has taken this launch over: nothing else is set up. Taken
                // back after a failed update, another launch got in between and runs: this one
                // goes on without the claim.
                if (at_start)
                    platform::end_process(backend.desktop, 0);
                return {};
            case instance::Claim::Kind::Alone:
                return {};
            case instance::Claim::Kind::Primary:
                break;
        }
        auto poster = [&loop = backend.loop](std::function<void()> task) {
            return loop.post(std::move(task));
        };
        // The handler holds a handle to the application, which lives until the process ends.
        auto handler = [app, callback = callback_](const instance::HandOff& hand_off) {
            if (callback)
                callback(app, hand_off.arguments, hand_off.working_folder);
        };
        std::lock_guard lock(mutex_);
        guard_ = std::move(claim->guard);
        return guard_->start_listening(poster, handler);
    }

    void release() {
        std::unique_ptr<instance::InstanceGuard> guard;
        {
            std::lock_guard lock(mutex_);
            guard = std::move(guard_);
        }
        guard.reset();  // stops the listener outside the lock
    }

    SecondInstanceCallback callback_;
    std::mutex mutex_;  // guard_ is released from the update task's thread as well
    std::unique_ptr<instance::InstanceGuard> guard_;
};

class PlainExtension final : public Extension {
  public:
    explicit PlainExtension(std::string_view name) : name_(name) {}
    std::string_view name() const override { return name_; }
    Status setup(ApplicationHandle& app) override {
        (void)app;
        return {};
    }

  private:
    std::string_view name_;
};

}  // namespace

std::unique_ptr<Extension> register_single_instance(SecondInstanceCallback on_second_instance) {
    return std::make_unique<SingleInstanceExtension>(std::move(on_second_instance));
}

// Notifications are shown through the backend's desktop services; the extension holds no state.
std::unique_ptr<Extension> make_notification_extension() {
    return std::make_unique<PlainExtension>("notification");
}

// The start-on-boot entry is named after the product and starts the program by its full path with
// no arguments; the backend keeps it.
std::unique_ptr<Extension> make_autostart_extension() {
    return std::make_unique<PlainExtension>("autostart");
}

}  // namespace zuva::platform
