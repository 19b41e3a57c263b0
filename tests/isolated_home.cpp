// Every test process gets a home and settings and data folders of its own, made fresh
// before any test runs and removed at exit, so no test can read or write the user's.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct IsolatedHome {
    std::string folder;
    IsolatedHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zarn3d_home_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        ::setenv("HOME", folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    }
    ~IsolatedHome() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const IsolatedHome kHome;

}  // namespace
