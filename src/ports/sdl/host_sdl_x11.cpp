// The SDL window host's one X11 detail: a wake-up sent to a window that is closing.
#include "ports/sdl/host_sdl_x11.hpp"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace platform {
namespace {

XErrorHandler previousHandler = nullptr;

// SDL wakes its waiting event loop with an event sent to the window on a second connection
// to the X server. When the window closes just after, the server may meet that event after
// the close and answer BadWindow, which Xlib's default handler ends the program on (status
// 1, at the very end of a good run). Nothing was lost: the window is gone by the program's
// own wish.
int onXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

void tolerateWakeupsOfAClosedWindow() {
    if (previousHandler != nullptr) return;
    previousHandler = XSetErrorHandler(&onXError);
}

}  // namespace platform
