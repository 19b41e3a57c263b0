// Running the built program from end-to-end tests, each run inside a fresh directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace testing_support {

struct Outcome {
    int status = -1;  // exit status; -1 when the program did not end normally
    std::string out, err;
};

// A directory that lives as long as the object. Its name holds the current test's name and
// the process id, so tests of several build directories may run at the same time. It is kept
// (and its place printed) when the test has failed, to look at what the program left there.
class RunDir {
public:
    RunDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "run";
        path_ = std::filesystem::temp_directory_path() /
                ("zarn3d_e2e_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~RunDir() {
        if (::testing::Test::HasFailure()) {
            std::fprintf(stderr, "files of the failed run kept in %s\n", path_.string().c_str());
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RunDir(const RunDir&) = delete;
    RunDir& operator=(const RunDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // The whole file as bytes; empty when it cannot be read.
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }

    // The user's settings and data folders of a run: inside this directory.
    std::filesystem::path configFolder() const { return path_ / "config" / "zarn3d"; }
    std::filesystem::path dataFolder() const { return path_ / "data" / "zarn3d"; }

    // Runs the program with these arguments (shell words) in this directory, with no input;
    // its standard output and error are collected through files in the directory. The home
    // and the settings and data folders are this directory's, never the user's.
    Outcome run(const std::string& args) const {
        const std::string d = path_.string();
        const std::string cmd = "cd '" + d + "' && HOME='" + d + "' XDG_CONFIG_HOME='" + d + "/config' XDG_DATA_HOME='" +
                                d + "/data' XDG_STATE_HOME='" + d + "/state' '" ZARN3D_BINARY "' " + args +
                                " >out.txt 2>err.txt </dev/null";
        const int raw = std::system(cmd.c_str());
        Outcome r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = read("out.txt");
        r.err = read("err.txt");
        return r;
    }

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
