// The settings and tuning files under attack and under load: folders on the way that belong to
// someone else, two programs writing back at once, kills in the middle of a rewrite, stale
// temporary files, files too big to read back whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.hpp"
#include "files/files.hpp"
#include "files/text_writer.hpp"
#include "files/user_dirs.hpp"
#include "run_binary.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::RunDir;

constexpr uid_t kPlayer = 65533;   // the user who plays, when the tests run as root
constexpr uid_t kOther = 65534;    // another user ("nobody")
constexpr std::uintmax_t kCap = 1 << 20;  // what the settings reader accepts

bool root() { return ::geteuid() == 0; }

// Runs body in a child process as user uid (root: as root) and returns its exit status;
// the child is killed when it takes longer than thirty seconds.
int inChild(uid_t uid, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(30);  // the watchdog
        if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
                                   ::setresuid(uid, uid, uid) != 0))
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Lets other users pass through the folders of this test process down to dir.
void openToOthers(const fs::path& dir) {
    const fs::path top = fs::temp_directory_path().parent_path();  // the process's own folder
    for (fs::path p = dir; p != top && p.has_parent_path() && p != p.parent_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(top, fs::perms::others_exec, fs::perm_options::add);
}

void own(const fs::path& path, uid_t uid) { ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path; }

platform::Status setValue(const std::string& path, const std::string& key, const std::string& value) {
    return platform::updateTextFile(
        path, kCap, [&](std::string& text) { text = app::withSetting(text, key, value); }, nullptr);
}

std::string textOf(const std::string& path) {
    const platform::Result<platform::TextFile> read = platform::readTextFile(path, kCap);
    EXPECT_TRUE(read.ok()) << read.reason();
    if (!read.ok()) return {};
    EXPECT_EQ(read.value().state, platform::TextRead::read);
    return read.value().text;
}

std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// --- trial 1: a folder on the player's way owned by someone else ---------------------------

// With HOME a shared sticky folder, another user made the program's folders (or a link to a
// folder) and planted links to the player's files: nothing of the player's is touched, the
// reason names the folder, and the settings planted there are not used.
TEST(FileTrials, FoldersOfAnotherUserOnTheWayAreRefused) {
    if (!root()) GTEST_SKIP() << "making files of a second user needs root";
    if (inChild(kPlayer, [] { return 0; }) != 0) GTEST_SKIP() << "cannot run as a second user here";
    RunDir dir;
    openToOthers(dir.path());
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path home = shared / "player";
    fs::create_directory(home);
    own(home, kPlayer);
    const fs::path keys = home / "authorized_keys";
    dir.write("shared/player/authorized_keys", "ssh-ed25519 AAAA player\n");
    own(keys, kPlayer);
    // The other user's tree: home/.local/share/zarn3d with links to the player's file.
    const fs::path local = home / ".local";
    fs::create_directories(local / "share" / "zarn3d");
    for (const fs::path& p : {local, local / "share", local / "share" / "zarn3d"}) own(p, kOther);
    for (const char* name : {"ZARN3D.HI", "tuning.conf", "zarn3d.conf"}) {
        fs::create_symlink(keys, local / "share" / "zarn3d" / name);
        own(local / "share" / "zarn3d" / name, kOther);
    }
    // A link of the other user's in the sticky folder, to a folder of theirs.
    const fs::path theirs = shared / "theirs";
    fs::create_directory(theirs);
    own(theirs, kOther);
    fs::create_symlink(theirs, shared / "jump");
    own(shared / "jump", kOther);
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);

    struct Case {
        uid_t as;
        std::string path;
        std::string reason;
    };
    const std::string data = (local / "share" / "zarn3d").string();
    const Case cases[] = {
        {kPlayer, data + "/ZARN3D.HI", "the folder " + local.string() + " is owned by another user"},
        {kPlayer, data + "/tuning.conf", "the folder " + local.string() + " is owned by another user"},
        // Root writes into no other user's home either.
        {0, data + "/zarn3d.conf", "the folder " + home.string() + " is owned by another user"},
        {0, (shared / "jump" / "zarn3d.conf").string(), (shared / "jump").string() + " is a link of another user's"},
        {kPlayer, (shared / "jump" / "x" / "zarn3d.conf").string(), (shared / "jump").string() + " is a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " as " + std::to_string(c.as));
        const int status = inChild(c.as, [&] {
            const platform::Status set = setValue(c.path, "view", "swap");
            if (set.ok()) return 1;
            if (set.reason().find(c.reason) == std::string::npos) {
                std::fprintf(stderr, "reason: %s\n", set.reason().c_str());
                return 2;
            }
            const platform::Result<platform::TextFile> read = platform::readTextFile(c.path, kCap);
            if (!read.ok() || read.value().state != platform::TextRead::refused) return 3;
            if (platform::makePrivateFolders(fs::path(c.path).parent_path().string()).ok()) return 4;
            return 0;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(dir.read("shared/player/authorized_keys"), "ssh-ed25519 AAAA player\n");
        EXPECT_EQ(entries(theirs), 0u);
    }
    // The player's own folders in the same shared home are used.
    fs::remove_all(local);
    const int status = inChild(kPlayer, [&] {
        return setValue(data + "/zarn3d.conf", "mute", "true").ok() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("shared/player/.local/share/zarn3d/zarn3d.conf"), "mute = true\n");
    EXPECT_EQ(fs::status(local).permissions(), fs::perms::owner_all) << "made private";
}

// A folder the user owns but others may write to is as unsafe as another user's.
TEST(FileTrials, FoldersWritableByOthersAreRefused) {
    RunDir dir;
    fs::create_directory(dir / "open");
    ASSERT_EQ(::chmod((dir / "open").c_str(), 0777), 0);
    const platform::Status refused = setValue((dir / "open" / "zarn3d.conf").string(), "view", "swap");
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.reason(), "the folder " + (dir / "open").string() + " is writable by other users");
    EXPECT_EQ(entries(dir / "open"), 0u);
    ASSERT_EQ(::chmod((dir / "open").c_str(), 01777), 0);  // sticky, as /tmp: others cannot move ours
    const platform::Status sticky = setValue((dir / "open" / "zarn3d.conf").string(), "view", "swap");
    EXPECT_TRUE(sticky.ok()) << sticky.reason();
}

// --- trial 2: two programs writing back one settings file -----------------------------------

// Two savers start together, each changing its own key: both changes are in the file, by
// rename and in place (a hard-linked file), every time.
TEST(FileTrials, TwoWritersAtOnceKeepBothChanges) {
    RunDir dir;
    const std::string path = (dir / "zarn3d.conf").string();
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "by rename");
        for (int trial = 0; trial < 10; ++trial) {
            dir.write("zarn3d.conf", "# mine\nview = sbs\nmute = false\n");
            if (linked) fs::create_hard_link(path, dir / "other-name.conf");
            std::vector<pid_t> writers;
            for (const char* key : {"view", "mute"}) {
                const pid_t pid = ::fork();
                if (pid == 0) {
                    ::_exit(setValue(path, key, key == std::string("view") ? "swap" : "true").ok() ? 0 : 1);
                }
                writers.push_back(pid);
            }
            for (const pid_t pid : writers) {
                int status = 0;
                ::waitpid(pid, &status, 0);
                EXPECT_EQ(status, 0);
            }
            EXPECT_EQ(textOf(path), "# mine\nview = swap\nmute = true\n");
            EXPECT_EQ(entries(dir.path()), linked ? 2u : 1u) << "no temporary file left";
            if (linked) {
                EXPECT_EQ(dir.read("other-name.conf"), dir.read("zarn3d.conf"));
                fs::remove(dir / "other-name.conf");
            }
        }
    }
}

// A lock that is never let go: the save gives up with a reason instead of waiting for ever.
TEST(FileTrials, ALockHeldForEverEndsTheSaveWithAReason) {
    RunDir dir;
    dir.write("zarn3d.conf", "view = sbs\n");
    const int held = ::open((dir / "zarn3d.conf").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const int status = inChild(::geteuid(), [&] {
        const platform::Status set = setValue((dir / "zarn3d.conf").string(), "view", "swap");
        if (set.ok()) return 1;
        return set.reason() == "the file is locked by another program" ? 0 : 2;
    });
    ::close(held);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("zarn3d.conf"), "view = sbs\n");
}

// --- trial 3: kills in the middle of a rewrite in place -------------------------------------

// A saver rewriting a hard-linked file in place is killed at random moments: every file it
// leaves reads back whole, as the old settings or the new, and nothing is left beside it.
TEST(FileTrials, AKillDuringARewriteInPlaceLeavesAFileThatReads) {
    RunDir dir;
    const std::string path = (dir / "zarn3d.conf").string();
    std::string big;  // long enough that a write takes a while
    for (int i = 0; i < 4000; ++i) big += "# line " + std::to_string(i) + " of the player's notes\n";
    const std::string olds[2] = {big + "mute = false\nview = sbs\n", big + "mute = true\nview = swap\n"};
    std::mt19937 random(21);
    int killedMidway = 0;
    for (int run = 0; run < 60; ++run) {
        dir.write("zarn3d.conf", olds[run % 2]);
        if (!fs::exists(dir / "link.conf")) fs::create_hard_link(path, dir / "link.conf");
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0;; ++i) {
                static_cast<void>(setValue(path, "view", i % 2 ? "swap" : "sbs"));
                static_cast<void>(setValue(path, "mute", i % 2 ? "true" : "false"));
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const platform::Result<platform::TextFile> read = platform::readTextFile(path, kCap);
        ASSERT_TRUE(read.ok()) << read.reason();
        ASSERT_EQ(read.value().state, platform::TextRead::read);
        const std::string& text = read.value().text;
        const app::SettingsText parsed = app::parseSettingsText(text, "zarn3d.conf");
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        ASSERT_EQ(text.substr(0, big.size()), big);
        const std::string end = text.substr(big.size());
        EXPECT_TRUE(end == "mute = false\nview = sbs\n" || end == "mute = true\nview = swap\n" ||
                    end == "mute = false\nview = swap\n" || end == "mute = true\nview = sbs\n")
            << end;
        if (dir.read("zarn3d.conf").size() != text.size()) ++killedMidway;
        EXPECT_EQ(entries(dir.path()), 2u);
        // The next save finishes what the killed one began.
        const platform::Status finished = setValue(path, "view", "sbs");
        ASSERT_TRUE(finished.ok()) << finished.reason();
        EXPECT_EQ(dir.read("zarn3d.conf"), textOf(path));
    }
    std::printf("kills that left a rewrite half-way: %d of 60\n", killedMidway);
}

// A rewrite in place that fails half-way puts the old text back; one whose old text cannot be
// put back still reads as the new text.
TEST(FileTrials, AFailedRewriteInPlaceReadsAsOldOrNew) {
    RunDir dir;
    const std::string path = (dir / "zarn3d.conf").string();
    struct Case {
        std::vector<platform::FileStep> steps;
        std::string reads;
        const char* reason;
    };
    using S = platform::FileStep;
    const Case cases[] = {
        {{S::create, S::rewrite}, "view = sbs\n", "the old content is back"},
        {{S::create, S::flush}, "view = sbs\n", "the old content is back"},
        {{S::create, S::rewrite, S::restore}, "view = swap\n", "could not be put back"},
    };
    for (const Case& c : cases) {
        dir.write("zarn3d.conf", "view = sbs\n");
        struct Faults : platform::FileFaults {
            std::vector<platform::FileStep> steps;
            bool fail(platform::FileStep step) override {
                for (const auto s : steps)
                    if (s == step) return true;
                return false;
            }
        } faults;
        faults.steps = c.steps;
        const platform::Status updated = platform::updateTextFile(
            path, kCap, [](std::string& t) { t = app::withSetting(t, "view", "swap"); }, &faults);
        EXPECT_FALSE(updated.ok());
        EXPECT_NE(updated.reason().find(c.reason), std::string::npos) << updated.reason();
        EXPECT_EQ(textOf(path), c.reads);
        EXPECT_EQ(entries(dir.path()), 1u);
    }
}

// --- trial 4 and 8: temporary names ------------------------------------------------------------

// Leftovers of earlier saves never block a save. Only names of the exact form the program
// makes for this target (NAME.PID.16 hex digits.tmp), plain files of the user's with one link,
// go: those older than a day, and those of a process that has ended (a save killed between
// giving the file its name and the rename). Everything else in the folder stays.
TEST(FileTrials, OnlyTheProgramsOwnStaleTemporaryFilesGo) {
    RunDir dir;
    const std::string me = std::to_string(::getpid());
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string gone = std::to_string(ended);
    const std::string hex = ".0123456789abcdef.tmp";
    struct Case {
        std::string name;
        int hoursOld;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"zarn3d.conf." + me + hex, 25, true},      // an interrupted save of a day ago
        {"zarn3d.conf." + me + hex.substr(0, 5) + "00000000000a.tmp", 2, false},  // a save perhaps going on
        {"zarn3d.conf." + gone + hex, 0, true},     // its process has ended
        {"zarn3d.conf.1.tmp", 48, false},
        {"zarn3d.conf.cafe.tmp", 48, false},
        {"zarn3d.conf.2024.01.31.tmp", 48, false},
        {"zarn3d.conf.notes.tmp", 48, false},
        {"zarn3d.conf.01" + hex, 48, false},         // a process id has no leading zero
        {"zarn3d.conf." + me + ".0123456789ABCDEF.tmp", 48, false},
        {"zarn3d.conf." + me + ".0123456789abcde.tmp", 48, false},  // fifteen digits
        {"zarn3d.conf." + me + hex + ".bak", 48, false},
        {"other.conf." + me + hex, 48, false},
        {"zarn3d.c." + me + hex, 48, false},          // not the target's name cut short
        {"s." + std::string(255 - 6, '0') + ".tmp", 48, false},
    };
    const auto age = [&](const std::string& name, int hours) {
        const long at = std::time(nullptr) - hours * 3600L;
        const struct timeval times[2] = {{at, 0}, {at, 0}};
        ASSERT_EQ(::utimes((dir / name).c_str(), times), 0) << name;
    };
    for (const Case& c : cases) {
        dir.write(c.name, "half");
        age(c.name, c.hoursOld);
    }
    // Of the exact form and a day old, but linked twice, a link, or another user's: kept.
    const std::string linked = "zarn3d.conf.7" + hex, link = "zarn3d.conf.8" + hex, theirs = "zarn3d.conf.9" + hex;
    dir.write("elsewhere", "half");
    fs::create_hard_link(dir / "elsewhere", dir / linked);
    age(linked, 48);
    fs::create_symlink("elsewhere", dir / link);
    if (root()) {
        dir.write(theirs, "half");
        own(dir / theirs, kOther);
        age(theirs, 48);
    }
    const platform::Status set = setValue((dir / "zarn3d.conf").string(), "view", "swap");
    ASSERT_TRUE(set.ok()) << set.reason();
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    for (const std::string& name : {linked, link}) EXPECT_TRUE(fs::is_symlink(dir / name) || fs::exists(dir / name)) << name;
    if (root()) {
        EXPECT_TRUE(fs::exists(dir / theirs));
    }
    EXPECT_EQ(dir.read("zarn3d.conf"), "view = swap\n");
}

// --- trials 5 and 6: write-back only from a whole read, never past the reader's limit ---------

TEST(FileTrials, NothingIsWrittenFromAPartialReadOrPastTheLimit) {
    RunDir dir;
    const std::string path = (dir / "zarn3d.conf").string();
    struct Case {
        std::size_t size;
        const char* reason;
    };
    const Case cases[] = {
        {1100035, "larger than 1 MiB"},  // grown past the limit while the game ran
        {1048570, "the changed file would be larger than 1 MiB, more than is read back"},
    };
    for (const Case& c : cases) {
        std::string text = "view = sbs\n";
        text += std::string(c.size - text.size() - 1, '#');
        text += '\n';
        dir.write("zarn3d.conf", text);
        const platform::Status updated = platform::updateTextFile(
            path, kCap, [](std::string& t) { t = app::withSetting(t, "window", "1280x960"); }, nullptr);
        EXPECT_FALSE(updated.ok());
        EXPECT_EQ(updated.reason(), c.reason);
        EXPECT_EQ(dir.read("zarn3d.conf"), text);
    }
    // A folder where a file was: nothing written, nothing made.
    fs::remove(path);
    fs::create_directory(path);
    const platform::Status intoFolder = setValue(path, "view", "swap");
    EXPECT_FALSE(intoFolder.ok());
    EXPECT_EQ(intoFolder.reason(), "a folder, not a plain file");
}

}  // namespace

namespace {

// --- the rewrite journal: only the program's own, only while nothing else changed ----------

std::string notes(int lines, const char* what) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "# " + std::string(what) + " note " + std::to_string(i) + "\n";
    return text;
}

// The file as an in-place rewrite (the file is hard-linked) has it once its journal is appended
// and synced, caught by failing the next step; the file is put back to old afterwards.
std::string journaledState(const RunDir& dir, const std::string& old, const std::string& next) {
    const std::string path = (dir / "zarn3d.conf").string();
    dir.write("zarn3d.conf", old);
    fs::create_hard_link(path, dir / "link.conf");
    struct Catch : platform::FileFaults {
        const RunDir* dir = nullptr;
        std::string seen;
        bool fail(platform::FileStep step) override {
            if (step == platform::FileStep::create) return true;  // no new file: in place
            if (step != platform::FileStep::rewrite) return false;
            seen = dir->read("zarn3d.conf");
            return true;
        }
    } caught;
    caught.dir = &dir;
    const platform::Status updated = platform::updateTextFile(
        path, kCap, [&](std::string& t) { t = next; }, &caught);
    EXPECT_FALSE(updated.ok());
    fs::remove(dir / "link.conf");
    EXPECT_GT(caught.seen.size(), old.size());
    return caught.seen;
}

bool hasResidue(const std::string& text) {
    return text.find("#zarn3d-rewrite") != std::string::npos || text.find("\n#\n") != std::string::npos ||
           text.find("\n# ") == std::string::npos;
}

}  // namespace

// Every state a kill can leave, the journal's append cut at any byte and the new text over the
// start up to any block, reads as the old text or the new, and the next write-back leaves
// neither a journal nor a blank comment line behind.
TEST(FileTrials, EveryStateOfAJournaledRewriteReadsAsOldOrNew) {
    RunDir dir;
    const std::string path = (dir / "zarn3d.conf").string();
    const std::string base = notes(400, "player's");  // several blocks
    struct Case {
        const char* what;
        std::string old, next;
    };
    const Case cases[] = {
        {"longer", base + "view = sbs\n", base + "view = swap\nvolume = 80\n" + notes(40, "more")},
        {"shorter", base + "view = sbs\n" + notes(40, "more"), base + "view = swap\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string journaled = journaledState(dir, c.old, c.next);
        std::vector<std::pair<std::string, bool>> states;  // the bytes, whether the new text is due
        for (std::size_t cut = c.old.size(); cut < journaled.size(); ++cut) states.push_back({journaled.substr(0, cut), false});
        std::string over = journaled;
        for (std::size_t k = 0; k < c.next.size(); k += 4096) {
            over.replace(k, std::min<std::size_t>(4096, c.next.size() - k), c.next.substr(k, 4096));
            states.push_back({over, true});
        }
        states.push_back({journaled, true});
        std::size_t i = 0;
        for (const auto& [bytes, isNew] : states) {
            dir.write("zarn3d.conf", bytes);
            const std::string read = textOf(path);
            ASSERT_EQ(read, isNew ? c.next : c.old) << "state " << i << " of " << bytes.size() << " bytes";
            // A write-back from each state at a line's end: the file is clean text again.
            if (bytes.back() == '\n' || isNew) {
                const platform::Status set = setValue(path, "mute", "true");
                ASSERT_TRUE(set.ok()) << set.reason();
                const std::string after = dir.read("zarn3d.conf");
                EXPECT_EQ(after, textOf(path));
                EXPECT_FALSE(hasResidue(after)) << "state " << i;
            }
            ++i;
        }
    }
}

// A journal is the program's only as it writes it, at the file's end, over the text it was
// written after: a marker line of the player's, a journal with a flipped byte, a hand edit above
// the journal or a line after it are the player's text, read whole and kept by a write-back.
TEST(FileTrials, AJournalIsOnlyTheProgramsOwnAtTheEnd) {
    RunDir dir;
    const std::string path = (dir / "zarn3d.conf").string();
    const std::string old = notes(200, "player's") + "view = sbs\n";
    const std::string next = notes(200, "player's") + "view = swap\n";
    const std::string journaled = journaledState(dir, old, next);
    const std::size_t journal = journaled.find("\n#zarn3d-rewrite ") + 1;
    std::string flipped = journaled;
    flipped[flipped.find("view = swap", journal) + 7] = 'x';  // one byte of the journal's text
    std::string edited = journaled;
    edited.replace(edited.find("note 3\n"), 6, "NOTE 3");
    struct Case {
        const char* what;
        std::string bytes;
        std::string reads;
    };
    const Case cases[] = {
        {"the player's marker", "#zarn3d-rewrite 12 abc\nmute = true\nvolume = 80\n",
         "#zarn3d-rewrite 12 abc\nmute = true\nvolume = 80\n"},
        {"the player's marker at the end", "mute = true\n#zarn3d-rewrite 3 0\n#a\n", "mute = true\n#zarn3d-rewrite 3 0\n#a\n"},
        {"a flipped byte", flipped, old},
        {"an edit above", edited, edited},
        {"a line after", journaled + "mute = true\n", journaled + "mute = true\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("zarn3d.conf", c.bytes);
        EXPECT_EQ(textOf(path), c.reads);
        const platform::Status set = setValue(path, "volume", "70");
        ASSERT_TRUE(set.ok()) << set.reason();
        EXPECT_EQ(textOf(path), app::withSetting(c.reads, "volume", "70"));
    }
}

namespace {

// --- locks and the background writer --------------------------------------------------------

// A process holding an exclusive lock on path until a byte arrives on its pipe (or for ever).
struct LockHolder {
    pid_t pid = -1;
    int release = -1;
    LockHolder(const std::string& path, uid_t as) {
        int ready[2], go[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(go), 0);
        pid = ::fork();
        if (pid == 0) {
            ::alarm(30);
            ::close(go[1]);
            ::close(ready[0]);
            if (as != ::geteuid() && (::setresgid(as, as, as) != 0 || ::setresuid(as, as, as) != 0)) ::_exit(90);
            const int fd = ::open(path.c_str(), O_RDONLY);  // a reader may lock too
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(91);
            char c = 1;
            if (::write(ready[1], &c, 1) != 1) ::_exit(92);
            static_cast<void>(::read(go[0], &c, 1));
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the lock was taken";
        ::close(ready[0]);
        release = go[1];
    }
    void let() {
        if (release < 0) return;
        ::close(release);
        release = -1;
        ::waitpid(pid, nullptr, 0);
    }
    ~LockHolder() { let(); }
};

}  // namespace

// A lock of another user's program (who could read the file) is not waited for; one of the
// user's own programs held for 1.5 s, well within the wait, still lets the save through.
TEST(FileTrials, OnlyTheUsersOwnLocksAreWaitedFor) {
    RunDir dir;
    const std::string path = (dir / "zarn3d.conf").string();
    dir.write("zarn3d.conf", "view = sbs\n");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    {
        LockHolder mine(path, ::geteuid());
        std::thread later([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            mine.let();
        });
        const platform::Status set = setValue(path, "view", "swap");
        later.join();
        EXPECT_TRUE(set.ok()) << set.reason();
        EXPECT_EQ(dir.read("zarn3d.conf"), "view = swap\n");
    }
    if (!root()) GTEST_SKIP() << "a lock of another user's needs root to make";
    openToOthers(dir.path());
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    LockHolder theirs(path, kOther);
    const platform::Status set = setValue(path, "view", "sbs");
    EXPECT_FALSE(set.ok());
    EXPECT_EQ(set.reason(), "the file is locked by another user's program");
    EXPECT_EQ(dir.read("zarn3d.conf"), "view = swap\n");
}

// The writer takes a change without waiting for the lock and writes it once the lock is let
// go; a change that cannot be written is said once, however many fail.
TEST(FileTrials, TheBackgroundWriterNeverWaitsAndSaysAFailureOnce) {
    RunDir dir;
    const std::string path = (dir / "zarn3d.conf").string();
    dir.write("zarn3d.conf", "view = sbs\n");
    const auto swap = [](std::string& t) { t = app::withSetting(t, "view", "swap"); };
    {
        platform::TextWriter writer(10, 1000);
        LockHolder mine(path, ::geteuid());
        writer.submit(path, kCap, swap, "the settings");  // returns with the lock still held
        EXPECT_EQ(dir.read("zarn3d.conf"), "view = sbs\n");
        mine.let();
        EXPECT_TRUE(writer.finish(10000));
        EXPECT_EQ(dir.read("zarn3d.conf"), "view = swap\n");
    }
    fs::create_directory(dir / "folder.conf");  // never writable
    platform::TextWriter writer(1, 3);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) writer.submit((dir / "folder.conf").string(), kCap, swap, "the settings");
    EXPECT_FALSE(writer.finish(10000));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(writer.givenUp(), 3);
    EXPECT_EQ(said, "zarn3d: " + (dir / "folder.conf").string() +
                        ": the settings were not saved (a folder, not a plain file)\n");
}

// The start-up read of a file another run is rewriting in place (a hard-linked file, here
// caught half-way under its lock) sees the old text or the new, never the mix on the disk.
TEST(FileTrials, AReadDuringARewriteInPlaceSeesOldOrNew) {
    RunDir dir;
    const std::string path = (dir / "zarn3d.conf").string();
    std::string notesText;
    for (int i = 0; i < 2500; ++i) notesText += "# line " + std::to_string(i) + " of the player's notes\n";
    const std::string old = "view = sbs\n" + notesText + "mute = false\n";
    const std::string next = "view = swap\n" + notesText + "mute = true\n";
    dir.write("zarn3d.conf", old);
    const int rewriter = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(rewriter, 0);
    ASSERT_EQ(::flock(rewriter, LOCK_EX), 0);
    ASSERT_EQ(::pwrite(rewriter, next.data(), next.size() / 2, 0), static_cast<ssize_t>(next.size() / 2));
    std::string seen;
    std::thread reader([&] {
        const platform::Result<platform::TextFile> read = platform::readTextFile(path, kCap);
        seen = read.ok() ? read.value().text : "failed: " + read.reason();
    });
    // Time for a reader that does not wait to read the mix (no timing is asserted).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::pwrite(rewriter, next.data(), next.size(), 0), static_cast<ssize_t>(next.size()));
    ASSERT_EQ(::ftruncate(rewriter, static_cast<off_t>(next.size())), 0);
    ASSERT_EQ(::flock(rewriter, LOCK_UN), 0);
    reader.join();
    ::close(rewriter);
    EXPECT_TRUE(seen == next || seen == old) << seen.substr(0, 40) << " ... " << seen.substr(seen.size() - 40);
}
