// Text cells, cursor and printing.
#include "platform/text.hpp"

namespace platform {

// Text calls have no effect: the formatters return length 0 without writing to out, the cursor,
// colour and print calls leave the run-time unchanged, and the page readers give fixed answers
// without looking at the page.
std::size_t formatNumber(float, char*) { return 0; }
std::size_t formatLong(std::int32_t, char*) { return 0; }
std::size_t formatLongBare(std::int32_t, char*) { return 0; }
std::size_t formatUsing(std::string_view, float, char*) { return 0; }
void locate(Runtime&, int, int) {}
void setTextColour(Runtime&, int) {}
void print(Runtime&, std::string_view, bool) {}
void printNumber(Runtime&, float, bool) {}
void printLong(Runtime&, std::int32_t, bool) {}
void printUsing(Runtime&, std::string_view, float, bool) {}
// The row number is not checked; any value gives 80 spaces.
std::string rowText(const Page&, int) { return std::string(80, ' '); }
std::string pageText(const Page&) { return {}; }
int cellColour(const Page&, int, int) { return 0; }
std::string cp437ToUtf8(std::uint8_t c) { return std::string(1, static_cast<char>(c)); }

}  // namespace platform
