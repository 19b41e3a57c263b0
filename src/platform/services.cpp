// Keys, clock, random numbers and files.
#include "platform/services.hpp"

#include "platform/runtime.hpp"

namespace platform {

bool pushKey(KeyBuffer&, Key) { return true; }
Key popKey(KeyBuffer&) { return {}; }
Key readKey(Runtime&, KeyWait) { return {}; }
float readClock(Runtime&) { return 0.0f; }
float rnd(Runtime&) { return 0.0f; }
void randomize(Runtime&, float) {}
void seedRandom(RandomState&, std::uint32_t) {}
bool openForInput(Runtime&, const std::string&) { return false; }
bool openForOutput(Runtime&, const std::string&) { return false; }
bool readLine(Runtime&, std::string&) { return false; }
bool atEndOfFile(Runtime&) { return true; }
void writeLine(Runtime&, std::string_view) {}
bool closeFile(Runtime&) { return true; }

}  // namespace platform
