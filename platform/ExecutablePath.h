// Where the running program lies.
#pragma once

#include <filesystem>

namespace platform {

// The full path of the running executable (/proc/self/exe).
std::filesystem::path ExecutablePath();

}  // namespace platform
