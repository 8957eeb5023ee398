#pragma once

namespace zuva::updater {

// How much of the installer's own interface is shown.
enum class InstallMode {
    Passive,  // progress only, no questions: the default
    Quiet,    // nothing shown
    BasicUi,  // the installer's basic interface
};

}  // namespace zuva::updater
