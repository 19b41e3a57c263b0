// The view modes' table as the program has it (a test build may link its own list).
#include "host/present.hpp"

namespace platform {

std::span<const ViewModeInfo> viewModeTable() { return kViewModeTable; }

}  // namespace platform
