// The pictures folder: $XDG_PICTURES_DIR, then user-dirs.dirs, then ~/Pictures, then the data
// folder, each only when it is a folder; and the data folder created when it is the one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/pictures_dir.hpp"

namespace {

namespace fs = std::filesystem;

class PicturesFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root / "home");
    }
    std::string at(const char* relative) const { return (root / relative).string(); }
    void folder(const char* relative) const { fs::create_directories(root / relative); }
    void userDirs(const char* configRelative, const std::string& text) const {
        fs::create_directories(root / configRelative);
        std::ofstream(root / configRelative / "user-dirs.dirs") << text;
    }
    fs::path root;
};

TEST_F(PicturesFolder, TheFirstPlaceThatIsAFolderWins) {
    struct Case {
        const char* name;
        const char* make;       // folders made below the root, or ""
        const char* make2;
        const char* userDirs;   // user-dirs.dirs in home/.config, or ""
        const char* xdg;        // XDG_PICTURES_DIR below the root, or nullptr for unset
        const char* want;       // below the root; "data" is the data folder
    };
    const Case cases[] = {
        {"the variable", "shots", "home/Pictures", "", "shots", "shots"},
        {"a variable naming no folder", "home/Pictures", "", "", "missing", "home/Pictures"},
        {"user-dirs.dirs under $HOME", "home/Bilder", "home/Pictures",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         nullptr, "home/Bilder"},
        {"user-dirs.dirs switched off with $HOME", "home/Pictures", "", "XDG_PICTURES_DIR=\"$HOME\"\n", nullptr,
         "home/Pictures"},
        {"user-dirs.dirs naming no folder", "home/Pictures", "", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n", nullptr,
         "home/Pictures"},
        {"~/Pictures", "home/Pictures", "", "", nullptr, "home/Pictures"},
        {"nothing: the data folder", "", "", "", nullptr, "data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        fs::create_directories(root / "home");
        if (*c.make != '\0') folder(c.make);
        if (*c.make2 != '\0') folder(c.make2);
        if (*c.userDirs != '\0') userDirs("home/.config", c.userDirs);
        const std::string xdg = c.xdg ? at(c.xdg) : std::string();
        const std::string got =
            platform::choosePicturesFolder(c.xdg ? xdg.c_str() : nullptr, at("home").c_str(), nullptr, at("data"));
        EXPECT_EQ(got, at(c.want));
    }
}

// An absolute path in user-dirs.dirs, found in $XDG_CONFIG_HOME; a relative variable is no place.
TEST_F(PicturesFolder, UserDirsInTheConfigHomeAndRelativeValuesIgnored) {
    folder("elsewhere/pics");
    folder("home/Pictures");
    userDirs("config", "XDG_PICTURES_DIR=\"" + at("elsewhere/pics") + "\"\n");
    EXPECT_EQ(platform::choosePicturesFolder("relative/pics", at("home").c_str(), at("config").c_str(), at("data")),
              at("elsewhere/pics"));
    EXPECT_EQ(platform::choosePicturesFolder(nullptr, nullptr, nullptr, ""), "");
}

// From the environment: the variable, and the data folder made private when it is the one.
TEST_F(PicturesFolder, FromTheEnvironmentTheDataFolderIsCreated) {
    const std::string dataHome = std::getenv("XDG_DATA_HOME");  // the test process's own
    folder("shots");
    ::setenv("XDG_PICTURES_DIR", at("shots").c_str(), 1);
    const platform::Result<std::string> shots = platform::picturesFolder();
    ASSERT_TRUE(shots.ok()) << shots.reason();
    EXPECT_EQ(shots.value(), at("shots"));

    ::unsetenv("XDG_PICTURES_DIR");
    ::setenv("XDG_DATA_HOME", at("data").c_str(), 1);
    const platform::Result<std::string> data = platform::picturesFolder();
    ASSERT_TRUE(data.ok()) << data.reason();
    const std::string& chosen = data.value();
    EXPECT_EQ(chosen, at("data") + "/zarn3d");
    struct stat st {};
    ASSERT_EQ(::stat(chosen.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
}

}  // namespace
