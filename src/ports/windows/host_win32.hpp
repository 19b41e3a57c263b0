// The native Windows window host: a Win32 window, its keys, XInput pads and waveOut sound;
// and the program's command line and console on Windows.
#pragma once

#if !defined(_WIN32)
#error "host_win32.hpp belongs to the Windows build"
#endif

#include <memory>
#include <string>
#include <vector>

#include "host/host_core.hpp"
#include "shell/window_options.hpp"

namespace platform {

// Returns null (and a message on stderr) when no window can be made. The host core decides
// what its keys do, as for every window host.
std::unique_ptr<HostPort> makeWin32Host(const WindowOptions& options);

// The command line as UTF-8 words (the program's own arguments are UTF-16 on Windows), and
// the standard output and error of the console the program was started from, when it was
// started from one and they go nowhere else.
std::vector<std::string> utf8Arguments();
void attachParentConsole();

}  // namespace platform
