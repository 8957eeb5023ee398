#pragma once
// The updater extension: the check and the install as the application calls them.

#include <functional>
#include <optional>

#include "platform/core/builder.hpp"
#include "platform/extensions/extensions.hpp"
#include "platform/updater/updater.hpp"

namespace zuva::platform {

using updater::UpdateInfo;

// A check that runs when it is awaited (called) or blocked on.
using DeferredCheck = std::function<Result<std::optional<UpdateInfo>>()>;

// An updater from the embedded settings: the one endpoint, the public key, the running version.
[[nodiscard]] Result<updater::Updater> get_updater(const ApplicationHandle& app);
[[nodiscard]] DeferredCheck check_for_update(updater::Updater updater);
// Downloads, verifies and installs the update (Linux: replaces the program file and starts the new
// program; Windows: starts the installer); once that start has happened, the process ends with 0.
// Returns only with an error, the old program still running (and, when the new program's start
// failed, its file already replaced).
[[nodiscard]] Status fetch_and_install_update(const ApplicationHandle& app, const UpdateInfo& update,
                                              updater::ProgressFn on_chunk, updater::FinishFn on_finish);

}  // namespace zuva::platform
