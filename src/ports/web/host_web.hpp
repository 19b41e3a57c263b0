// The browser host: the page on a canvas, keys from keyboard events, music through Web
// Audio, files kept in the browser's storage. Built only into the browser program.
#pragma once

#include <memory>

#include "host/host_core.hpp"
#include "shell/window_options.hpp"

namespace platform {

// The window's options apply as far as a page can follow them: view mode (through the
// shared presenter), aspect, mute, volume and the frame-rate cap; full screen needs a key
// or a click in a page, so it is not applied at start, and the page sizes the picture.
// The page steps the game from its own animation frames; the game's clock stops while the
// page is hidden.
std::unique_ptr<HostPort> makeWebHost(const WindowOptions& options);
// Tells the page the run has ended, with its exit status (the session's end).
void webRunEnded(int status);

}  // namespace platform
