// libFuzzer target: the leaderboard's upload path, from the request's target to the verdict.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "upload_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string failure = fuzz::checkUpload({reinterpret_cast<const char*>(data), size});
    if (!failure.empty()) {
        std::fprintf(stderr, "zarn3d fuzz upload: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
