// What the SDL window host does with X11 beneath SDL: X's own headers stay in this file's
// source, away from the host's names.
#pragma once

namespace platform {

// Keeps the X error that SDL's own wake-up event can meet when the window closes from ending
// the program; every other X error goes on to the handler before it. Called on the main
// thread before SDL starts: SDL chains its own handler to this one and puts this one back
// before it closes its connections, where the error is read. Without X it does nothing.
void tolerateWakeupsOfAClosedWindow();

}  // namespace platform
