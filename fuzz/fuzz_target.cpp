// One libFuzzer target; ZARN3D_FUZZ_TARGET names the parser it drives (built once per target).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr fuzz::Target target = fuzz::Target::ZARN3D_FUZZ_TARGET;
    const std::string failure = fuzz::check(target, {reinterpret_cast<const char*>(data), size});
    if (!failure.empty()) {
        const std::string_view name = fuzz::targetName(target);
        std::fprintf(stderr, "zarn3d fuzz %.*s: %s\n", static_cast<int>(name.size()), name.data(), failure.c_str());
        std::abort();
    }
    return 0;
}
