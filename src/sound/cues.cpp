// The sound cues: the eight fixed music strings, started in the background.
#include "sound/cues.hpp"

#include <cmath>

#include "machine/music.hpp"
#include "machine/runtime.hpp"

namespace sound {

// Each string sets its own octave, length and tempo and switches to background mode, so
// no setting carries over from one cue to the next.
std::string_view cueString(Cue cue) {
    switch (cue) {
        case Cue::shotCue: return "o5 mb l64 t240 c<gc<gc<gc<gc<gc";
        case Cue::explosionCue: return "o2 mb l64 t150 c<c<cl32c";
        case Cue::spawnRateCue: return "o2 mb t160 l64 fp64fp64fp64";
        case Cue::extraLifeCue: return "o3 mb t160 l32 cg>c";
        case Cue::fasterEnemiesCue: return "o2 mb t160 l24 f#dc";
        case Cue::jingleA: return "mb o1l16t150 CP16<C>CP16C<CP16>D#P16<D#P16>D#FP16<A#>L4C";
        case Cue::jingleB: return "mb o0l16t150 f>cf cf>c <f>cf cf>c p16 c<g#gd#l4f";
        case Cue::jingleC:
            return "mb o1l16t150 c<c>gp16 c<c>gc<g>cgp16 c<a#>d#<a#>f<g>d#<g>d<c>gl4c";
    }
    return {};
}

namespace {

bool isJingle(Cue cue) { return cue == Cue::jingleA || cue == Cue::jingleB || cue == Cue::jingleC; }

// Logs the cue and queues its string. Either way the cue counts as started: the log is what
// the game asked for, heard or not.
void start(CueSink sink, Cue cue, platform::Voice voice) {
    sink.log.recent[static_cast<std::size_t>(sink.log.total % CueLog::kCapacity)] = cue;
    ++sink.log.total;
    platform::playMusic(sink.music, sink.errorFlag, cueString(cue), voice);
}

}  // namespace

// Called by the play events (shot, kill, hit, difficulty steps). Returns at once; the notes
// queue behind any still waiting, unless they would start too late to be in step with
// their event. Allocation-free.
CueSink cueSinkOf(platform::Runtime& rt, CueLog& log) { return CueSink{rt.music, rt.errorFlag, log}; }

void playCue(CueSink sink, Cue cue) {
    start(sink, cue, isJingle(cue) ? platform::Voice::jingle : platform::Voice::effect);
}

// Called by the game set-up (opening) and the pause after a death with their one draw:
// A, B or C, equally likely.
Cue jingleOf(float draw) {
    const float scaled = draw * 3.0f;
    int k = static_cast<int>(std::floor(scaled));
    if (k < 0) k = 0;  // only a draw outside [0, 1) could leave the range
    if (k > 2) k = 2;
    static constexpr Cue kJingles[] = {Cue::jingleA, Cue::jingleB, Cue::jingleC};
    return kJingles[k];
}

void playJingle(CueSink sink, Cue jingle, JingleFor use) {
    start(sink, jingle, use == JingleFor::opening ? platform::Voice::opening : platform::Voice::jingle);
}

}  // namespace sound
