// The browser host: the page on a canvas, keys from keyboard events, music through Web
// Audio, files kept in the browser's storage. Built only into the browser program.
#pragma once

#include <memory>

#include "platform/host.hpp"
#include "platform/window_options.hpp"

namespace platform {

// The window's options apply as far as a page can follow them: view mode (through the
// shared presenter), aspect, mute, volume and the busy-call limit; full screen needs a key
// or a click in a page, so it is not applied at start, and the page sizes the picture. Host keys, never passed to the game: Alt+Enter full screen, Ctrl+M mute.
// The program pauses (its clock stops) while the page is hidden.
std::unique_ptr<Host> makeWebHost(Runtime& rt, const WindowOptions& options);

}  // namespace platform
