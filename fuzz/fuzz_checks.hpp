// The properties each fuzz target checks on one input, shared by the libFuzzer targets
// and the seeded random test so both judge an input alike.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace fuzz {

enum class Target { scores, music, keyscript, demo, settings, tuning };
constexpr std::array<Target, 6> kTargets = {Target::scores, Target::music,    Target::keyscript,
                                            Target::demo,   Target::settings, Target::tuning};

// The target's name: its seed directory under fuzz/corpus/ and its fuzzer's suffix.
std::string_view targetName(Target target);

// Runs one input through the target's parser (and what consumes its result) and checks
// its properties. Returns "" when they all hold, else a description of the first that
// failed. Bad input must never crash; the sanitizers catch what the checks cannot.
std::string check(Target target, std::string_view input);

// The score-file text: parseHighScoreText against loadHighScores on a real file, the
// save's format read back exactly, and lines after the fifth ignored.
std::string checkScores(std::string_view input);
// Music strings, one a line, through parseMusic (settings carried over, as the service
// does) and then play and the synthesiser.
std::string checkMusic(std::string_view input);
// A key script: refusal with FILE:LINE, ordered events, and a re-written script parsing
// back to the same events.
std::string checkKeyScript(std::string_view input);
// A demo: refusal with FILE:LINE, finite clock readings, and a re-written demo parsing
// back to the same streams.
std::string checkDemo(std::string_view input);
// A settings or tuning file: refusal with FILE:LINE, values applied or refused with
// FILE:LINE, an edited value read back with every other entry kept, and kept tuning
// written and read back bit for bit.
std::string checkSettings(std::string_view input);
// A tuning file applied as a run applies it: each preset's kept tuning set on its headset's
// preset (an overflowing column trapped, not fatal) and a frame of play drawn with it, the
// tuning read back from the stereo as applied.
std::string checkTuning(std::string_view input);

}  // namespace fuzz
