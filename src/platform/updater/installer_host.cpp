#include "platform/updater/installer_host.hpp"

namespace zuva::updater {

// Gives the abstract host its virtual destructor in one source file.
InstallerHost::~InstallerHost() = default;

}  // namespace zuva::updater
