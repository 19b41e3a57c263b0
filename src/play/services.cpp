// Play's services on the run-time.
#include "play/services.hpp"

#include "machine/clock.hpp"
#include "machine/graphics.hpp"
#include "machine/int16.hpp"
#include "machine/random.hpp"
#include "machine/runtime.hpp"

namespace play {

namespace {
// Each adapter below fits a function pointer in Services and turns the untyped machine pointer
// back into the run-time. The cast holds only because machineServices stores a platform::Runtime
// address there.
platform::Runtime& runtimeOf(void* machine) { return *static_cast<platform::Runtime*>(machine); }
float clockOf(void* machine) { return platform::readClock(runtimeOf(machine)); }
float drawOf(void* machine) { return platform::rnd(runtimeOf(machine)); }
void clearScreenOf(void* machine) { platform::clearScreen(runtimeOf(machine)); }
void flipPagesOf(void* machine) { platform::flipPages(runtimeOf(machine)); }
void showActivePageOf(void* machine) { platform::showActivePage(runtimeOf(machine)); }
platform::KeyRead readKeyOf(void* machine, platform::KeyWait wait) { return platform::readKey(runtimeOf(machine), wait); }
}  // namespace

// The table points into rt, so rt must outlive every copy of it; errorFlag is a reference, so a
// trap through a const Services still writes the run-time's own flag.
Services machineServices(platform::Runtime& rt, sound::CueLog& cues) {
    return Services{.machine = &rt,
                    .readClock = &clockOf,
                    .draw = &drawOf,
                    .errorFlag = rt.errorFlag,
                    .cues = sound::cueSinkOf(rt, cues),
                    .text = platform::TextOut(rt),
                    .clearScreen = &clearScreenOf,
                    .flipPages = &flipPagesOf,
                    .showActivePage = &showActivePageOf,
                    .readKey = &readKeyOf};
}

// Taking a double lets the result arrive unwrapped: a killValue of 24405 gives 61012, which does
// not fit, so 24405 stays.
bool storeInt16(const Services& sv, std::int16_t& variable, double value) {
    if (platform::storeInt16(variable, value)) return true;
    trap(sv, platform::err::overflow);
    return false;
}

// Success leaves the flag alone, so an earlier error stays recorded.
void trapOverflow(const Services& sv, bool stored) {
    if (!stored) trap(sv, platform::err::overflow);
}

}  // namespace play
