// A table left in the current folder is taken into the data folder once, the way a player
// who kept ZARN3D.HI beside the game meets it: a run started in that folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_binary.hpp"

namespace {

using testing_support::RunDir;
namespace fs = std::filesystem;

const std::string kOldTable = " 40000\r\n 30000\r\n 20000\r\n 10000\r\n 5\r\n";
const std::string kDataTable = " 900\r\n 800\r\n 700\r\n 600\r\n 500\r\n";
constexpr const char* kCopied = "copied them to";

// A run that loads the table and records the table it started from.
testing_support::Outcome start(const RunDir& dir, const std::string& extra = "") {
    dir.write("quit.keys", "0.1 quit\n");
    return dir.run("--headless --keys quit.keys --record start.demo " + extra);
}

std::string startTable(const RunDir& dir) {
    const std::string demo = dir.read("start.demo");
    const std::size_t at = demo.find("scores ");
    return at == std::string::npos ? std::string() : demo.substr(at, demo.find('\n', at) - at);
}

TEST(ScoreMigration, ATableInTheCurrentFolderIsCopiedOnceAndPlayedFrom) {
    RunDir dir;
    dir.write("ZARN3D.HI", kOldTable);
    const auto first = start(dir);
    ASSERT_EQ(first.status, 0) << first.err;
    const fs::path copy = dir.dataFolder() / "ZARN3D.HI";
    EXPECT_EQ(dir.read("data/zarn3d/ZARN3D.HI"), kOldTable);
    EXPECT_NE(first.err.find(kCopied), std::string::npos) << first.err;
    EXPECT_NE(first.err.find(copy.string()), std::string::npos) << first.err;
    EXPECT_EQ(first.err.find('\n'), first.err.size() - 1) << "one line: " << first.err;
    EXPECT_EQ(startTable(dir), "scores 40000 30000 20000 10000 5");
    EXPECT_EQ(dir.read("ZARN3D.HI"), kOldTable) << "the old file stays";

    // Once: the data folder's table is the player's from now on.
    dir.write("ZARN3D.HI", kDataTable);
    const auto second = start(dir);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(dir.read("data/zarn3d/ZARN3D.HI"), kOldTable);
    EXPECT_EQ(startTable(dir), "scores 40000 30000 20000 10000 5");
}

// What is not copied, and what is said about it.
TEST(ScoreMigration, NothingIsCopiedOverATableOrFromWhatIsNoTable) {
    struct Case {
        const char* name;
        std::string here;       // ZARN3D.HI in the current folder
        std::string inData;     // the data folder's table, or "" for none
        std::string extra;      // more options
        const char* said;       // a part of the one line on stderr, or "" for silence
        const char* table;      // the table the run starts from
        bool dataTableAfter;    // a table in the data folder afterwards
    };
    const Case cases[] = {
        {"the data folder has its table", kOldTable, kDataTable, "", "", "scores 900 800 700 600 500", true},
        {"four lines are no table", " 1\r\n 2\r\n 3\r\n 4\r\n", "", "", "is not a score table",
         "scores 15000 9000 5000 2000 1000", false},
        {"a folder by that name", "", "", "", "not a plain file", "scores 15000 9000 5000 2000 1000", false},
        {"--scores names the file", kOldTable, "", "--scores mine.hi", "", "scores 15000 9000 5000 2000 1000",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunDir dir;
        if (c.here.empty()) {
            fs::create_directory(dir / "ZARN3D.HI");
        } else {
            dir.write("ZARN3D.HI", c.here);
        }
        if (!c.inData.empty()) {
            fs::create_directories(dir.dataFolder());
            dir.write("data/zarn3d/ZARN3D.HI", c.inData);
        }
        const auto r = start(dir, c.extra);
        ASSERT_EQ(r.status, 0) << r.err;
        if (*c.said == '\0') {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        }
        EXPECT_EQ(startTable(dir), c.table);
        EXPECT_EQ(fs::exists(dir.dataFolder() / "ZARN3D.HI"), c.dataTableAfter);
        if (c.dataTableAfter) {
            EXPECT_EQ(dir.read("data/zarn3d/ZARN3D.HI"), c.inData);
        }
    }
}

}  // namespace
