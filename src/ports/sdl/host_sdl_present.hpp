// The window host's presenter thread: shows pages from a thread of its own, so presenting
// costs the game thread a comparison with the page handed over last and a copy of the rows
// that differ (waiting, at worst, while the thread copies that page out). Part of the SDL
// window host only.
#pragma once

#include <memory>

#include "ports/sdl/host_sdl.hpp"
#include "host/present.hpp"
#include "machine/screen.hpp"

struct SDL_Window;

namespace platform {

// Where a picture goes in an output of outW x outH pixels: the largest rectangle of its
// shown shape (4:3 for classic, the picture's own pixel shape for square), centred.
struct PictureRect {
    int x = 0, y = 0, w = 1, h = 1;  // from the top left
};
PictureRect pictureRect(int outW, int outH, int pictureWidth, AspectMode aspect);

// True when an OpenGL context drawn by a graphics processor can be made (a software
// rasterizer does not count: scaling on the processor into the window costs less there).
// Costs nothing where no graphics processor's device can be opened (nor with
// LIBGL_ALWAYS_SOFTWARE set): no GL library is loaded then.
// Call after SDL's video is up, before the game's window is made.
bool hardwareOpenGl();

class WindowPresenter {
public:
    // Starts the presenting thread. useGl: the window was made with SDL_WINDOW_OPENGL and
    // pictures go through a GL context made on the thread, one textured quad whose shader
    // does the filter in one pass; else they are scaled on the thread into the window's
    // surface. Null when the GL context or its shader cannot be made (nothing left running).
    static std::unique_ptr<WindowPresenter> start(SDL_Window* window, bool useGl, ScaleFilter filter,
                                                  AspectMode aspect);
    // Stops the thread and frees what it made; call before the window goes.
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Hands a copy of the page to the thread when its picture differs from the one handed
    // over last, and returns: false when there was nothing to show. The thread
    // shows the latest page handed over (one not yet shown when another arrives is skipped),
    // scaling and sending only the tiles that changed since the picture it drew last.
    // whole: the window's picture was lost or changed shape; everything is shown again.
    bool show(const Page& page, ViewMode mode, bool paused, bool whole);
    // True while the thread is handing a picture to the window system. Pumping events
    // meanwhile waits for the same display connection, so a busy game thread pumps later.
    bool handingOver() const;

    struct Shared;

private:
    explicit WindowPresenter(std::unique_ptr<Shared> shared);
    std::unique_ptr<Shared> shared_;
};

}  // namespace platform
