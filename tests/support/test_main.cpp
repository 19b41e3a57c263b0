// The entry point of every test binary: each test process works in a folder of its own.
//
// Before any test runs, a fresh directory is made with mkdtemp under the system's temporary
// folder, and TMPDIR, HOME and the XDG folders point into it. So std::filesystem's
// temp_directory_path(), the settings and data folders, and every program a test starts stay
// inside it: two builds' suites (and every test of one suite) can run at the same time, and no
// test reads or writes the real home. The directory is removed at exit, or kept and its place
// printed when a test failed, to look at what was left there.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Makes the process's own directory and points the environment at it; empty on failure.
fs::path makeProcessDirectory() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    std::string pattern = ((ec ? fs::path("/tmp") : base) / "zarn3d-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    const fs::path dir = pattern;
    const struct {
        const char* variable;
        const char* folder;
    } places[] = {{"TMPDIR", "tmp"},
                  {"HOME", "home"},
                  {"XDG_CONFIG_HOME", "home/.config"},
                  {"XDG_DATA_HOME", "home/.local/share"},
                  {"XDG_STATE_HOME", "home/.local/state"},
                  {"XDG_CACHE_HOME", "home/.cache"}};
    for (const auto& place : places) {
        const fs::path path = dir / place.folder;
        fs::create_directories(path, ec);
        if (ec || ::setenv(place.variable, path.c_str(), 1) != 0) return {};
    }
    return dir;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const fs::path dir = makeProcessDirectory();
    if (dir.empty()) {
        std::fprintf(stderr, "cannot make the test process's own directory\n");
        return 1;
    }
    const int status = RUN_ALL_TESTS();
    if (status != 0) {
        std::fprintf(stderr, "files of the failed tests kept in %s\n", dir.c_str());
    } else {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    return status;
}
