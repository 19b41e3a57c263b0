// The music service.
#include "platform/music.hpp"

#include "platform/runtime.hpp"

namespace platform {

// Music stays silent: parsing accepts any text and reports zero notes, play and clearQueue leave
// their arguments alone, and rendering fills the buffer with zeros.
float notePitch(int, int) { return 0.0f; }
bool parseMusic(std::string_view, MusicSettings&, Note*, std::size_t& count) { count = 0; return true; }
void play(Runtime&, std::string_view) {}
std::size_t queuedNotes(MusicQueue&, Note*, std::size_t) { return 0; }
void clearQueue(MusicQueue&) {}
// Writes exactly frames floats, one per frame; zero frames leaves out untouched.
void renderAudio(MusicQueue&, Synth&, float* out, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) out[i] = 0.0f;
}

}  // namespace platform
