// Files: the score file's channel, saving safely by rename or in place, refusing what is
// not a plain file or is another user's link, and the temporary file's cleanup.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "file_faults.hpp"
#include "files/files.hpp"
#include "machine/runtime.hpp"
#include "run_binary.hpp"

namespace {

namespace fs = std::filesystem;
using platform::FileStep;
using Fault = testing_support::FailAt::Fault;

constexpr uid_t kOtherUser = 65534;  // "nobody": a user that is not us
constexpr gid_t kOtherGroup = 65534;

class Files : public ::testing::Test {
protected:
    void SetUp() override { target = (dir / "SCORES.HI").string(); }

    std::string slurp(const std::string& path) const { return dir.read(fs::relative(path, dir.path()).string()); }
    void spit(const std::string& path, const std::string& text) const {
        dir.write(fs::relative(path, dir.path()).string(), text);
    }
    // The names in a folder: no temporary file may survive a save.
    static std::size_t entries(const fs::path& folder) {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    bool save(const std::string& path, const std::vector<std::string>& lines) {
        if (!platform::openForOutput(*rt, path)) return false;
        for (const std::string& line : lines) platform::writeLine(*rt, line);
        return platform::closeFile(*rt);
    }
    bool saveTwoLines() { return save(target, {" 15000", " 9000"}); }
    static struct stat statOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st;
    }

    testing_support::RunDir dir;
    std::unique_ptr<platform::Runtime> rt = std::make_unique<platform::Runtime>();
    std::string target;
};

bool root() { return ::geteuid() == 0; }

// --- the channel --------------------------------------------------------------------

TEST_F(Files, MissingFileIsErrorFiftyThree) {
    EXPECT_FALSE(platform::openForInput(*rt, (dir / "NOPE.HI").string()));
    EXPECT_EQ(rt->errorFlag, platform::err::fileNotFound);
    EXPECT_TRUE(platform::closeFile(*rt));  // closing with nothing open is harmless
}

TEST_F(Files, WritesCrLfAndReplacesTheTargetAtClose) {
    spit(target, "old\r\n");
    ASSERT_TRUE(platform::openForOutput(*rt, target));
    platform::writeLine(*rt, " 15000");
    EXPECT_EQ(slurp(target), "old\r\n");  // untouched until the close
    platform::writeLine(*rt, "");
    EXPECT_TRUE(platform::closeFile(*rt));
    EXPECT_EQ(slurp(target), " 15000\r\n\r\n");
    EXPECT_EQ(entries(dir.path()), 1u);
    EXPECT_EQ(rt->errorFlag, 0);
}

TEST_F(Files, ReadLineStripsCrLfOrLfAndEndsAtEndOfFile) {
    spit(target, " 1\r\n 2\n\r\n x\ry\r\nlast");
    ASSERT_TRUE(platform::openForInput(*rt, target));
    std::string line;
    const char* expected[] = {" 1", " 2", "", " x\ry", "last"};
    for (const char* e : expected) {
        EXPECT_FALSE(platform::atEndOfFile(*rt));
        ASSERT_TRUE(platform::readLine(*rt, line));
        EXPECT_EQ(line, e);
    }
    EXPECT_TRUE(platform::atEndOfFile(*rt));
    EXPECT_FALSE(platform::readLine(*rt, line));
    EXPECT_TRUE(platform::closeFile(*rt));
    EXPECT_EQ(rt->errorFlag, 0);
}

TEST_F(Files, NoOpenFileIsErrorFiftyTwoAndTheWrongDirectionFiftyFour) {
    std::string line;
    EXPECT_FALSE(platform::readLine(*rt, line));
    EXPECT_EQ(rt->errorFlag, platform::err::badFileNumber);
    rt->errorFlag = 0;
    platform::writeLine(*rt, "x");
    EXPECT_EQ(rt->errorFlag, platform::err::badFileNumber);
    rt->errorFlag = 0;
    EXPECT_TRUE(platform::atEndOfFile(*rt));
    EXPECT_EQ(rt->errorFlag, platform::err::badFileNumber);

    ASSERT_TRUE(platform::openForOutput(*rt, target));
    platform::writeLine(*rt, "a");
    ASSERT_TRUE(platform::openForInput(*rt, target));  // the output is committed first
    ASSERT_TRUE(platform::readLine(*rt, line));
    EXPECT_EQ(line, "a");
    platform::writeLine(*rt, "b");  // writing an input file
    EXPECT_EQ(rt->errorFlag, platform::err::badFileMode);
    EXPECT_TRUE(platform::closeFile(*rt));
}

TEST_F(Files, OnlyPlainFilesAreRead) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), dir.path().string(), (dir / "fifo").string()}) {
        rt->errorFlag = 0;
        EXPECT_FALSE(platform::openForInput(*rt, path)) << path;  // a FIFO must not block either
        EXPECT_EQ(rt->errorFlag, platform::err::pathFileAccess) << path;
    }
}

// --- what may be saved to -------------------------------------------------------------

// Names that are not plain files are refused with the reason; what they name is untouched.
TEST_F(Files, DevicesFifosFoldersAndSystemNamesAreRefused) {
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = (dir / "null").string();
    const bool haveDevice = root() && ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    fs::create_symlink(fifo, dir / "to-fifo");
    struct Case {
        std::string path;
        std::string reason;
        mode_t kind;  // what must still be there afterwards (0: nothing to check)
        std::string checked;
    };
    std::vector<Case> cases = {
        {fifo, "a FIFO, not a plain file", S_IFIFO, fifo},
        {(dir / "to-fifo").string(), "a FIFO, not a plain file", S_IFIFO, fifo},
        {dir.path().string(), "a folder, not a plain file", S_IFDIR, dir.path().string()},
        {"/proc/self/fd/0", "not a plain file", 0, ""},
        {"/proc/self/status", "a file under /proc or /sys, not a plain file", 0, ""},
        {"/proc/self/new-name", "a name under /proc or /sys, not a plain file", 0, ""},
        {(dir / "missing" / "X.HI").string(), "cannot reach the folder", 0, ""},
    };
    if (haveDevice) {
        cases.push_back({device, "a device, not a plain file", S_IFCHR, device});
        fs::create_symlink(device, dir / "to-device");
        cases.push_back({(dir / "to-device").string(), "a device, not a plain file", S_IFCHR, device});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        rt->errorFlag = 0;
        EXPECT_FALSE(save(c.path, {" 1"}));
        EXPECT_EQ(rt->errorFlag, platform::err::pathFileAccess);
        // /proc/self/fd/0 is whatever the test's input is; every kind is refused.
        EXPECT_NE(rt->files.why.find(c.reason), std::string::npos) << rt->files.why;
        if (c.kind != 0) {
            const struct stat st = statOf(c.checked);
            EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
        }
    }
    if (!haveDevice) GTEST_SKIP() << "device nodes need root";
}

// A link is followed where the kernel would follow it in a sticky world-writable folder:
// when it is the user's or the folder owner's, or the folder is not shared.
TEST_F(Files, LinksOfAnotherUserInASharedFolderAreNotFollowed) {
    if (!root()) GTEST_SKIP() << "links of another user need root to make";
    const std::string secret = (dir / "secret").string();
    struct Case {
        mode_t folderMode;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {01777, kOtherUser, false},  // another user's link in a shared folder like /tmp
        {01777, ::geteuid(), true},  // our own link there
        {0777, kOtherUser, false},   // not sticky but writable by all: no folder to save in
        {01775, kOtherUser, true},   // sticky but not world-writable
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.folderMode << std::dec << " owner " << c.linkOwner);
        const fs::path shared = dir / ("shared" + std::to_string(++n));
        fs::create_directory(shared);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        spit(secret, "root's own\n");
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
        const fs::path link = shared / "ZARN3D.HI";
        fs::create_symlink(secret, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
        rt->errorFlag = 0;
        EXPECT_EQ(save(link.string(), {" 7"}), c.followed) << rt->files.why;
        EXPECT_EQ(slurp(secret), c.followed ? " 7\r\n" : "root's own\n");
        EXPECT_TRUE(fs::is_symlink(link));  // the link itself stays a link
        if (!c.followed) {
            EXPECT_EQ(rt->files.why, (c.folderMode & S_ISVTX) != 0
                                         ? "a link of another user's in a shared folder"
                                         : "the folder " + shared.string() + " is writable by other users");
        }
        EXPECT_EQ(entries(shared), 1u);
    }
}

// --- the two ways of saving -----------------------------------------------------------

// The owner, group, mode and links of the file stay; setuid and setgid do not; a new file
// gets 0666 less the umask.
TEST_F(Files, SavingKeepsOwnerGroupModeAndLinks) {
    const std::string neighbour = target + ".tmp";  // a file of the user's, not ours
    spit(neighbour, "keep me");
    spit(target, " 1\r\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    EXPECT_TRUE(saveTwoLines());
    EXPECT_EQ(slurp(neighbour), "keep me");
    EXPECT_EQ(statOf(target).st_mode & 07777, 0640u);

    // A link of ours is followed: the file it names is replaced, the link stays.
    const std::string real = (dir / "real.hi").string();
    spit(real, " 1\r\n");
    const std::string link = (dir / "link.hi").string();
    fs::create_symlink("real.hi", link);
    EXPECT_TRUE(save(link, {" 3"}));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(real), " 3\r\n");

    // Hard links: every name shows the new table, and they stay one file.
    const std::string other = (dir / "other.hi").string();
    ASSERT_EQ(::link(real.c_str(), other.c_str()), 0);
    EXPECT_TRUE(save(real, {" 4"}));
    EXPECT_EQ(slurp(other), " 4\r\n");
    EXPECT_EQ(statOf(real).st_ino, statOf(other).st_ino);
    EXPECT_EQ(statOf(real).st_nlink, 2u);

    // setuid and setgid are dropped, the rest of the mode kept.
    ASSERT_EQ(::chmod(target.c_str(), 06755), 0);
    EXPECT_TRUE(saveTwoLines());
    EXPECT_EQ(statOf(target).st_mode & 07777, 0755u);
    ASSERT_EQ(::chmod(real.c_str(), 06755), 0);  // in place (two links) as well
    EXPECT_TRUE(save(real, {" 5"}));
    EXPECT_EQ(statOf(real).st_mode & 07777, 0755u);

    // A new file: 0666 less the umask.
    const mode_t old = ::umask(027);
    const std::string fresh = (dir / "fresh.hi").string();
    EXPECT_TRUE(save(fresh, {" 6"}));
    ::umask(old);
    EXPECT_EQ(statOf(fresh).st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir.path()), 6u);  // SCORES.HI, its neighbour, real, link, other, fresh
}

TEST_F(Files, ANameAtTheLengthLimitIsSaved) {
    const std::string longName = (dir / std::string(250, 'z')).string();
    spit(longName, " 1\r\n");
    EXPECT_TRUE(save(longName, {" 2"})) << rt->files.why;
    EXPECT_EQ(slurp(longName), " 2\r\n");
    EXPECT_TRUE(save((dir / std::string(255, 'y')).string(), {" 3"})) << rt->files.why;
    EXPECT_EQ(entries(dir.path()), 2u);
}

TEST_F(Files, RootSavingAnotherUsersFileLeavesItTheirs) {
    if (!root()) GTEST_SKIP() << "needs root";
    spit(target, " 1\r\n");
    ASSERT_EQ(::chown(target.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    EXPECT_TRUE(saveTwoLines()) << rt->files.why;
    const struct stat st = statOf(target);
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_gid, kOtherGroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(slurp(target), " 15000\r\n 9000\r\n");
}

// A folder where no new file can be made, holding a file that may be written: the file is
// rewritten in place. Two such folders: one another user saves into (the shared score-file
// layout), one made immutable.
TEST_F(Files, WhereNoNewFileCanBeMadeTheFileIsRewrittenInPlace) {
    if (!root()) GTEST_SKIP() << "needs root (another user, chattr)";
    // Another user, whose rename would also change the file's owner.
    const fs::path folder = dir / "games";
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    // The other user must reach the folder: the test process's own folders above it (up to
    // its private zarn3d-test-* folder) get search permission for others.
    for (fs::path up = dir.path(); up != up.parent_path(); up = up.parent_path()) {
        struct stat st {};
        ASSERT_EQ(::stat(up.c_str(), &st), 0);
        if ((st.st_mode & S_IXOTH) == 0) {
            ASSERT_EQ(::chmod(up.c_str(), (st.st_mode & 07777) | S_IXOTH), 0);
        }
        if (up.filename().string().rfind("zarn3d-test-", 0) == 0) break;
    }
    const std::string shared = (folder / "ZARN3D.HI").string();
    spit(shared, " 1\r\n 2\r\n");
    ASSERT_EQ(::chmod(shared.c_str(), 0666), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kOtherGroup) != 0 || ::setuid(kOtherUser) != 0) ::_exit(90);
        platform::Runtime other;
        const bool ok = platform::openForOutput(other, shared) && (platform::writeLine(other, " 99"), true) &&
                        platform::closeFile(other);
        if (!ok) std::fprintf(stderr, "the other user's save failed: %s\n", other.files.why.c_str());
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(slurp(shared), " 99\r\n");
    EXPECT_EQ(statOf(shared).st_uid, 0u);  // still root's
    EXPECT_EQ(entries(folder), 1u);

    // An immutable folder (ext4 and others; skipped where chattr is not supported).
    const fs::path frozen = dir / "frozen";
    fs::create_directory(frozen);
    const std::string file = (frozen / "ZARN3D.HI").string();
    spit(file, " 1\r\n");
    if (std::system(("chattr +i '" + frozen.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "chattr +i is not supported here";
    const int probe = ::open((frozen / "probe").c_str(), O_CREAT | O_WRONLY, 0600);  // no new file there
    EXPECT_LT(probe, 0);
    if (probe >= 0) ::close(probe);
    const bool saved = save(file, {" 8"});
    std::system(("chattr -i '" + frozen.string() + "'").c_str());
    EXPECT_TRUE(saved) << rt->files.why;
    EXPECT_EQ(slurp(file), " 8\r\n");
    EXPECT_EQ(entries(frozen), 1u);
}

// A file mounted on its own name (as a container's bind mount) cannot be renamed over: it is
// rewritten in place, and stays the mounted file.
TEST_F(Files, AMountedFileIsRewrittenInPlace) {
    const std::string source = (dir / "outside.hi").string();
    spit(source, " 1\r\n");
    spit(target, "");
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount a file here: " << std::strerror(errno);
    const bool saved = saveTwoLines();
    const std::string why = rt->files.why;
    const std::string seen = slurp(target);
    ::umount(target.c_str());
    EXPECT_TRUE(saved) << why;
    EXPECT_EQ(seen, " 15000\r\n 9000\r\n");
    EXPECT_EQ(slurp(source), " 15000\r\n 9000\r\n");
    EXPECT_EQ(entries(dir.path()), 2u);
}

// A fault at any step of either way leaves the old content whole and no other file.
TEST_F(Files, AFaultAtAnyStepOfEitherWayLeavesTheOldFileWhole) {
    const Fault noNewFile{FileStep::create, 1};  // the folder refuses: rewrite in place
    struct Case {
        std::vector<Fault> faults;
        bool openFails;
        std::int16_t error;
        const char* reason;
    };
    const Case cases[] = {
        {{{FileStep::open, 1}}, true, platform::err::pathFileAccess, "cannot open"},
        {{{FileStep::writeLine, 1}}, false, platform::err::diskFull, "cannot write"},
        {{{FileStep::writeLine, 2}}, false, platform::err::diskFull, "cannot write"},
        {{{FileStep::flush, 1}}, false, platform::err::diskFull, "cannot write"},
        {{{FileStep::close, 1}}, false, platform::err::pathFileAccess, "cannot close"},
        {{{FileStep::rename, 1}}, false, platform::err::pathFileAccess, "cannot rename"},
        {{noNewFile, {FileStep::rewrite, 1}}, false, platform::err::diskFull, "the old content is back"},
        {{noNewFile, {FileStep::flush, 1}}, false, platform::err::pathFileAccess, "the old content is back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(c.faults.back().step));
        spit(target, " 1\r\n 2\r\n 3\r\n");
        rt->errorFlag = 0;
        testing_support::FailAt injected(c.faults);
        rt->files.faults = &injected;
        if (c.openFails) {
            EXPECT_FALSE(platform::openForOutput(*rt, target));
        } else {
            EXPECT_FALSE(saveTwoLines());
        }
        EXPECT_EQ(rt->errorFlag, c.error);
        EXPECT_NE(rt->files.why.find(c.reason), std::string::npos) << rt->files.why;
        EXPECT_EQ(slurp(target), " 1\r\n 2\r\n 3\r\n");
        EXPECT_EQ(entries(dir.path()), 1u);
        EXPECT_EQ(rt->files.handle, nullptr);
    }
    // A failed rewrite whose old content cannot be put back says so.
    testing_support::FailAt both({noNewFile, {FileStep::rewrite, 1}, {FileStep::restore, 1}});
    rt->files.faults = &both;
    EXPECT_FALSE(saveTwoLines());
    EXPECT_NE(rt->files.why.find("the old content could not be put back"), std::string::npos) << rt->files.why;
    // With the faults gone, both ways go through.
    testing_support::FailAt inPlace({noNewFile});
    rt->files.faults = &inPlace;
    EXPECT_TRUE(saveTwoLines());
    EXPECT_EQ(slurp(target), " 15000\r\n 9000\r\n");
    rt->files.faults = nullptr;
    EXPECT_TRUE(save(target, {" 1"}));
    EXPECT_EQ(slurp(target), " 1\r\n");
    EXPECT_EQ(entries(dir.path()), 1u);
}

// A full file system: the save fails as disk full and the old file stays whole.
TEST_F(Files, AFullFileSystemKeepsTheOldFile) {
    const fs::path mount = dir / "small";
    fs::create_directory(mount);
    if (::mount("zarn3d-test", mount.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    const std::string file = (mount / "ZARN3D.HI").string();
    {
        std::ofstream(file, std::ios::binary) << " 1\r\n";
        std::ofstream filler((mount / "filler").string(), std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 64 && filler; ++i) filler << block << std::flush;
    }
    struct Case {
        std::vector<Fault> faults;
    };
    const Case cases[] = {{{}}, {{{FileStep::create, 1}}}};  // by rename, then in place
    for (const Case& c : cases) {
        testing_support::FailAt injected(c.faults);
        rt->files.faults = &injected;
        rt->errorFlag = 0;
        // Far more than the file's page: neither a new file nor the rewrite finds room.
        const std::vector<std::string> lines(3000, " 123456789012345");
        EXPECT_FALSE(save(file, lines));
        EXPECT_EQ(rt->errorFlag, platform::err::diskFull) << rt->files.why;
        EXPECT_EQ(slurp(file), " 1\r\n");
        EXPECT_EQ(entries(mount), 2u);
    }
    rt->files.faults = nullptr;
    ::umount(mount.c_str());
}

// The temporary file beside the target is removed when a signal ends the program while it
// exists; the signal still ends the program.
TEST_F(Files, ASignalDuringTheSaveRemovesTheTemporaryFile) {
    class RaiseAt : public platform::FileFaults {
    public:
        explicit RaiseAt(int sig) : sig_(sig) {}
        bool fail(FileStep step) override {
            if (step == FileStep::flush) ::kill(::getpid(), sig_);  // the new file exists now
            return false;
        }

    private:
        int sig_;
    };
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        spit(target, " 1\r\n");
        const pid_t child = ::fork();
        if (child == 0) {
            RaiseAt raise(sig);
            rt->files.faults = &raise;
            saveTwoLines();
            ::_exit(0);  // not reached: the signal ends the child
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig);
        }
        EXPECT_EQ(slurp(target), " 1\r\n");
        EXPECT_EQ(entries(dir.path()), 1u);
    }
}

// --- other outputs ------------------------------------------------------------------------

TEST_F(Files, StreamsNeverFollowALinkAndRemoveOnlyWhatTheyMade) {
    const std::string victim = (dir / "victim").string();
    spit(victim, "precious");
    const std::string link = (dir / "out.demo").string();
    fs::create_symlink(victim, link);
    platform::OutputStream out;
    const platform::Status toLink = platform::openOutputStream(out, link);
    EXPECT_FALSE(toLink.ok());
    EXPECT_EQ(toLink.reason(), "a link, not a plain file");
    EXPECT_EQ(slurp(victim), "precious");

    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const platform::Status toFifo = platform::openOutputStream(out, (dir / "fifo").string());  // and does not block
    EXPECT_FALSE(toFifo.ok());
    EXPECT_EQ(toFifo.reason(), "a FIFO, not a plain file");

    // A failed stream removes the file it made, and leaves a file it found (emptied).
    const std::string made = (dir / "made.wav").string();
    const platform::Status toMade = platform::openOutputStream(out, made);
    ASSERT_TRUE(toMade.ok()) << toMade.reason();
    EXPECT_TRUE(out.created);
    std::fputs("half", out.file);
    EXPECT_TRUE(platform::closeOutputStream(out, false));
    EXPECT_FALSE(fs::exists(made));
    const platform::Status toVictim = platform::openOutputStream(out, victim);
    ASSERT_TRUE(toVictim.ok()) << toVictim.reason();
    EXPECT_FALSE(out.created);
    EXPECT_TRUE(platform::closeOutputStream(out, false));
    EXPECT_TRUE(fs::exists(victim));
}

TEST_F(Files, ANewFileIsNeverAnExistingName) {
    const std::string name = (dir / "zarn3d-0001.png").string();
    fs::create_symlink(dir / "elsewhere", name);  // dangling, planted
    EXPECT_EQ(platform::writeNewFile(name, "png").value(), platform::NewFile::exists);
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
    const std::string fresh = (dir / "zarn3d-0002.png").string();
    EXPECT_EQ(platform::writeNewFile(fresh, "png").value(), platform::NewFile::written);
    EXPECT_EQ(slurp(fresh), "png");
    EXPECT_EQ(platform::writeNewFile(fresh, "again").value(), platform::NewFile::exists);
    EXPECT_EQ(slurp(fresh), "png");
}

// A text dump or a picture over a hard-linked file: the name gets the new file whole (never a
// rewrite in place a kill could cut), the other link keeps the old content.
TEST_F(Files, AnOutputOverAHardLinkedFileReplacesTheNameAlone) {
    const std::string dump = (dir / "page.txt").string();
    spit(dump, std::string(5000, 'o'));
    fs::create_hard_link(dump, dir / "other.txt");
    const ino_t before = statOf(dump).st_ino;
    const platform::Status written = platform::replaceFile(dump, "new page\n");
    ASSERT_TRUE(written.ok()) << written.reason();
    EXPECT_EQ(slurp(dump), "new page\n");
    EXPECT_EQ(slurp((dir / "other.txt").string()), std::string(5000, 'o'));
    EXPECT_NE(statOf(dump).st_ino, before);
    EXPECT_EQ(entries(dir.path()), 2u);
}

// A descriptor's name under /proc whose file was deleted is refused: no "NAME (deleted)"
// appears beside where the file was.
TEST_F(Files, ADeletedFileBehindProcIsRefused) {
    const std::string gone = (dir / "gone.hi").string();
    spit(gone, "old");
    const int fd = ::open(gone.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::unlink(gone.c_str()), 0);
    const std::string viaProc = "/proc/self/fd/" + std::to_string(fd);
    EXPECT_FALSE(save(viaProc, {" 1"}));
    EXPECT_EQ(rt->files.why, "a file that was deleted");
    const platform::Status replaced = platform::replaceFile(viaProc, "x");
    EXPECT_EQ(replaced.reason(), "a file that was deleted");
    ::close(fd);
    EXPECT_EQ(entries(dir.path()), 0u);
}

// A relative name under a working folder deeper than PATH_MAX is saved there all the same.
TEST_F(Files, ARelativeNameUnderAVeryDeepFolderIsSaved) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(30);
        if (::chdir(dir.path().c_str()) != 0) ::_exit(10);
        const std::string name(200, 'd');
        for (int depth = 0; depth < 30; ++depth)  // about 6 KB of path
            if (::mkdir(name.c_str(), 0700) != 0 || ::chdir(name.c_str()) != 0) ::_exit(11);
        auto channel = std::make_unique<platform::Runtime>();
        if (!platform::openForOutput(*channel, "X.HI")) ::_exit(12);
        platform::writeLine(*channel, " 5");
        if (!platform::closeFile(*channel)) ::_exit(13);
        char got[8] = {};
        const int in = ::open("X.HI", O_RDONLY);
        ::_exit(in >= 0 && ::read(in, got, sizeof got) == 4 && std::string(got) == " 5\r\n" ? 0 : 14);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    fs::remove_all(dir.path() / std::string(200, 'd'));
}

// --- input lines ------------------------------------------------------------------------

TEST_F(Files, LinesAreReadWithinTheirBound) {
    const std::string path = (dir / "in.txt").string();
    const std::string longest(platform::kMaxInputLine, 'a');
    spit(path, "one\r\n\n" + longest + "\nlast");
    platform::LineReader reader;
    const platform::Status opened = reader.open(path, 1 << 20);
    ASSERT_TRUE(opened.ok()) << opened.reason();
    std::vector<std::string> got;
    std::string_view line;
    while (reader.next(line)) got.emplace_back(line);
    EXPECT_TRUE(reader.state().ok()) << reader.state().reason();
    EXPECT_EQ(got, (std::vector<std::string>{"one\r", "", longest, "last"}));

    spit(path, "ok\n" + longest + "b\nnever\n");
    platform::LineReader tooLong;
    ASSERT_TRUE(tooLong.open(path, 1 << 20).ok());
    ASSERT_TRUE(tooLong.next(line));
    EXPECT_FALSE(tooLong.next(line));
    EXPECT_FALSE(tooLong.state().ok());
    EXPECT_EQ(tooLong.state().reason(), "line longer than 4096 bytes");

    platform::LineReader big;
    const platform::Status bigOpened = big.open(path, 1000);
    EXPECT_FALSE(bigOpened.ok());
    EXPECT_EQ(bigOpened.reason(), "larger than 1000 bytes");
}

TEST(ShownBytes, EscapesControlAndHighBytes) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain name.hi", "plain name.hi"},
        {"\x1b[2J", "\\x1b[2J"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\n", "tab\\x09here\\x0a"},
        {"\x7f\x80\xff", "\\x7f\\x80\\xff"},
        {"back\\slash", "back\\\\slash"},
        {std::string(platform::kMaxShownBytes, 'v'), std::string(platform::kMaxShownBytes, 'v')},
        {std::string(platform::kMaxShownBytes / 2, 'a') + std::string(1 << 20, '\x1b') +
             std::string(platform::kMaxShownBytes / 2, 'z'),
         std::string(platform::kMaxShownBytes / 2, 'a') + " \u2026 (1048576 bytes left out) \u2026 " +
             std::string(platform::kMaxShownBytes / 2, 'z')},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::shownBytes(c.in), c.out);
}

}  // namespace
