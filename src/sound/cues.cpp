// The sound cues.
#include "sound/cues.hpp"

#include "platform/runtime.hpp"

namespace sound {
std::string_view cueString(Cue) { return {}; }
void playCue(platform::Runtime&, CueLog&, Cue) {}
void jingleCue(platform::Runtime&, CueLog&) {}
}  // namespace sound
