// The browser host: the page on a canvas, keys from keyboard events, music through Web
// Audio, files kept in the browser's storage. Built only into the browser program.
#pragma once

#include <memory>

#include "platform/host.hpp"
#include "platform/host_sdl.hpp"

namespace platform {

// The window's options apply as far as a page can follow them: view mode (through the
// shared presenter), aspect, mute, volume, pause on focus loss (the page hidden) and the
// busy-call limit; without a limit the loop follows the display (a key read per animation
// frame) unless the page asks for the unthrottled loop. Full screen needs a key or a click
// in a page, so it is not applied at start, and the page sizes the picture. Host keys,
// never passed to the game: Alt+Enter full screen, Ctrl+M mute. The page's Settings change
// the view mode, volume, mute, limit and pause on hiding while it runs. The program's clock
// stops while the page is hidden.
std::unique_ptr<Host> makeWebHost(Runtime& rt, const WindowOptions& options);

}  // namespace platform
