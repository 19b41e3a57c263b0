// The run-time object's time source.
#include "platform/runtime.hpp"

#include "platform/host.hpp"

namespace platform {

double elapsedSeconds(Runtime& rt) { return rt.host ? rt.host->elapsed() : rt.testElapsed; }

}  // namespace platform
