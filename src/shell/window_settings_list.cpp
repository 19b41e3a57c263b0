// The window settings' registry as the program has it (a test build may link its own list).
#include "shell/window_options.hpp"

namespace platform {

std::span<const WindowSetting> windowSettings() { return kWindowSettingList; }

}  // namespace platform
