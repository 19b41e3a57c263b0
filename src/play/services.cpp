// Play's services on the run-time.
#include "play/services.hpp"

#include "platform/machine/clock.hpp"
#include "platform/machine/int16.hpp"
#include "platform/machine/random.hpp"
#include "platform/machine/runtime.hpp"

namespace play {

namespace {
// The cast is valid only for the Runtime that machineServices puts in the table beside these
// entries.
float clockOf(void* machine) { return platform::readClock(*static_cast<platform::Runtime*>(machine)); }
float drawOf(void* machine) { return platform::rnd(*static_cast<platform::Runtime*>(machine)); }
}  // namespace

Services machineServices(platform::Runtime& rt, sound::CueLog& cues) {
    // Values follow the member order of Services. The table keeps a pointer to rt and a reference
    // to its error flag, so rt must outlive it.
    return Services{&rt, &clockOf, &drawOf, rt.errorFlag, sound::cueSinkOf(rt, cues), platform::TextOut(rt)};
}

bool storeInt16(const Services& sv, std::int16_t& variable, double value) {
    // Success leaves the flag alone, so an earlier error number stays.
    if (platform::storeInt16(variable, value)) return true;
    trap(sv, platform::err::overflow);
    return false;
}

void trapOverflow(const Services& sv, bool stored) {
    if (!stored) trap(sv, platform::err::overflow);
}

}  // namespace play
