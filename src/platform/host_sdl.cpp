// The SDL2 window host.
#include "platform/host_sdl.hpp"

namespace platform {
std::unique_ptr<Host> makeSdlHost(Runtime&, const WindowOptions&) { return nullptr; }
}  // namespace platform
