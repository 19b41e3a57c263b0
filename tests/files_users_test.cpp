// Files shared with other real users: a second user in the player's group, a sticky team
// folder of root's, a group with nobody else in it. The users are made for the test (useradd)
// and removed after it; without root the tests are skipped.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/files.hpp"
#include "machine/runtime.hpp"
#include "run_binary.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::RunDir;

constexpr std::uintmax_t kCap = 1 << 20;

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Users and groups of this test alone, named after the process, removed at the end.
class Users {
public:
    Users() {
        if (::geteuid() != 0) {
            why_ = "making users needs root";
            return;
        }
        const std::string tag = "zf" + std::to_string(::getpid());
        team = tag + "t";
        lone = tag + "o";
        player = tag + "p";
        member = tag + "m";
        if (!run("groupadd " + team) || !(groups_.push_back(team), run("groupadd " + lone)) ||
            !(groups_.push_back(lone), run("useradd -M -N -s /bin/sh -g " + team + " " + player)) ||
            !(users_.push_back(player), run("useradd -M -N -s /bin/sh -g " + team + " " + member))) {
            why_ = "useradd or groupadd failed here";
            return;
        }
        users_.push_back(member);
        playerUid = idOf(player);
        memberUid = idOf(member);
        teamGid = groupOf(team);
        loneGid = groupOf(lone);
    }
    ~Users() {
        for (const std::string& u : users_) run("userdel " + u);
        for (const std::string& g : groups_) run("groupdel " + g);
    }
    Users(const Users&) = delete;
    Users& operator=(const Users&) = delete;

    const std::string& unavailable() const { return why_; }

    // Runs body in a child process as the player (with the player's groups) and returns its
    // exit status; a child that takes longer than thirty seconds is killed.
    int asPlayer(const std::function<int()>& body) const {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(30);
            if (::initgroups(player.c_str(), teamGid) != 0 || ::setresgid(teamGid, teamGid, teamGid) != 0 ||
                ::setresuid(playerUid, playerUid, playerUid) != 0)
                ::_exit(90);
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    }

    std::string team, lone, player, member;
    uid_t playerUid = 0, memberUid = 0;
    gid_t teamGid = 0, loneGid = 0;

private:
    static uid_t idOf(const std::string& name) {
        const struct passwd* pw = ::getpwnam(name.c_str());
        return pw ? pw->pw_uid : 0;
    }
    static gid_t groupOf(const std::string& name) {
        const struct group* gr = ::getgrnam(name.c_str());
        return gr ? gr->gr_gid : 0;
    }
    std::string why_;
    std::vector<std::string> users_, groups_;
};

// Lets other users pass through the folders above dir (the test process's own are 0700).
void openToOthers(const fs::path& dir) {
    for (fs::path p = dir; p.has_parent_path() && p != p.parent_path(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0) ::chmod(p.c_str(), (st.st_mode & 07777) | 0001);
    }
}

void place(const fs::path& path, uid_t uid, gid_t gid, mode_t mode) {
    ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
    if (!fs::is_symlink(path)) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    }
}

// The score file's channel: one line saved, false with the reason in why.
bool saveScores(const std::string& path, std::string& why) {
    auto rt = std::make_unique<platform::Runtime>();
    if (!platform::openForOutput(*rt, path)) {
        why = rt->files.why;
        return false;
    }
    platform::writeLine(*rt, " 15000");
    const bool ok = platform::closeFile(*rt);
    why = rt->files.why;
    return ok;
}

// A player and a second user in the player's group; a team folder 1770 root:team; a folder
// of a group with no member. The second user's links lead to the player's authorized_keys:
// no save of the player's follows them, and the player's own files are saved.
TEST(FilesUsers, LinksOfAnotherGroupMemberAreNotFollowed) {
    const Users users;
    if (!users.unavailable().empty()) GTEST_SKIP() << users.unavailable();
    RunDir dir;
    openToOthers(dir.path());
    place(dir.path(), 0, 0, 0755);
    const fs::path home = dir / "home";   // the player's, writable by the team
    const fs::path team = dir / "team";   // root's, sticky, writable by the team
    const fs::path solo = dir / "solo";   // the player's, writable by a group with no member
    for (const fs::path& p : {home, team, solo}) fs::create_directory(p);
    place(home, users.playerUid, users.teamGid, 0770);
    place(team, 0, users.teamGid, 01770);
    place(solo, users.playerUid, users.loneGid, 0770);
    const fs::path keys = home / "authorized_keys";
    const std::string keyText = "ssh-ed25519 AAAA player\n";
    dir.write("home/authorized_keys", keyText);
    place(keys, users.playerUid, users.teamGid, 0600);
    for (const char* name : {"ZARN3D.HI", "tuning.conf"}) {
        fs::create_symlink(keys, home / name);
        place(home / name, users.memberUid, users.teamGid, 0);
    }
    fs::create_symlink(keys, team / "team.hi");
    place(team / "team.hi", users.memberUid, users.teamGid, 0);
    fs::create_symlink(solo / "mine.hi", team / "mine.hi");  // the player's own link
    place(team / "mine.hi", users.playerUid, users.teamGid, 0);

    struct Case {
        std::string path;
        bool saved;
        std::string reason;
    };
    const Case cases[] = {
        {(home / "ZARN3D.HI").string(), false, "the folder " + home.string() + " is writable by other users"},
        {(team / "team.hi").string(), false, "a link of another user's in a shared folder"},
        {(team / "mine.hi").string(), true, ""},
        {(team / "new.hi").string(), true, ""},
        {(solo / "solo.hi").string(), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const int status = users.asPlayer([&] {
            std::string why;
            if (saveScores(c.path, why) != c.saved) return 1;
            return why.find(c.reason) == std::string::npos ? 2 : 0;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(dir.read("home/authorized_keys"), keyText);
    }
    EXPECT_EQ(dir.read("solo/mine.hi"), " 15000\r\n");
    // The tuning's write-back through the member's link is refused the same way.
    const int tuning = users.asPlayer([&] {
        const platform::Status appended = platform::updateTextFile(
            (home / "tuning.conf").string(), kCap, [](std::string& t) { t += "keep = 1\n"; }, nullptr);
        return appended.ok() ? 1 : 0;
    });
    EXPECT_EQ(tuning, 0);
    EXPECT_EQ(dir.read("home/authorized_keys"), keyText);
}

// The game run as the player with --scores at the member's link in the team folder: the table
// is refused at the start, in words, and the player's file is untouched at the end.
TEST(FilesUsers, TheGameRefusesAMembersLinkAsTheScoreFile) {
    const Users users;
    if (!users.unavailable().empty()) GTEST_SKIP() << users.unavailable();
    RunDir dir;
    openToOthers(dir.path());
    place(dir.path(), 0, 0, 0755);
    const fs::path home = dir / "home";
    const fs::path team = dir / "team";
    fs::create_directory(home);
    fs::create_directory(team);
    place(home, users.playerUid, users.teamGid, 0700);
    place(team, 0, users.teamGid, 01770);
    const std::string keyText = "ssh-ed25519 AAAA player\n";
    dir.write("home/authorized_keys", keyText);
    place(home / "authorized_keys", users.playerUid, users.teamGid, 0600);
    fs::create_symlink(home / "authorized_keys", team / "team.hi");
    place(team / "team.hi", users.memberUid, users.teamGid, 0);
    dir.write("home/quit.keys", "0.100 3\n0.200 space\n0.500 space\n1.000 esc\n1.500 q\n");
    place(home / "quit.keys", users.playerUid, users.teamGid, 0600);

    const std::string h = home.string();
    const std::string command = "cd '" + h + "' && HOME='" + h + "' XDG_CONFIG_HOME='" + h + "/config' XDG_DATA_HOME='" +
                                h + "/data' setpriv --reuid=" + users.player + " --regid=" + users.team +
                                " --init-groups '" ZARN3D_BINARY "' --headless --keys quit.keys --max-time 10 --scores '" +
                                (team / "team.hi").string() + "' >'" + (dir / "out.txt").string() + "' 2>'" +
                                (dir / "err.txt").string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << raw;
    const std::string err = dir.read("err.txt");
    EXPECT_NE(err.find("a link of another user's in a shared folder"), std::string::npos) << err;
    EXPECT_EQ(dir.read("home/authorized_keys"), keyText);
}

}  // namespace

namespace {

// A sandbox that maps only the user (unshare --user --map-current-user): root's folders show
// as owned by the overflow id. The player's text dump in a folder of the player's is written,
// and a link of another user's in a sticky folder there is not followed, although its owner
// shows as the folder's.
TEST(FilesUsers, ASandboxMappingOnlyTheUserSavesAndStillRefusesOthersLinks) {
    const Users users;
    if (!users.unavailable().empty()) GTEST_SKIP() << users.unavailable();
    if (!run("setpriv --reuid=" + users.player + " --regid=" + users.team +
             " --init-groups unshare --user --map-current-user true"))
        GTEST_SKIP() << "user namespaces are not open to users here";
    RunDir dir;
    openToOthers(dir.path());
    place(dir.path(), 0, 0, 0755);
    const fs::path home = dir / "home";
    const fs::path shared = dir / "shared";
    fs::create_directory(home);
    fs::create_directory(shared);
    place(home, users.playerUid, users.teamGid, 0700);
    place(shared, 0, 0, 01777);
    dir.write("home/keys.txt", "the player's\n");
    place(home / "keys.txt", users.playerUid, users.teamGid, 0600);
    fs::create_symlink(home / "keys.txt", shared / "dump.txt");
    place(shared / "dump.txt", users.memberUid, users.teamGid, 0);
    dir.write("home/dump.keys", "0.100 text dump.txt\n0.200 text " + (shared / "dump.txt").string() + "\n0.300 quit\n");
    place(home / "dump.keys", users.playerUid, users.teamGid, 0600);
    const std::string h = home.string();
    const std::string command = "cd '" + h + "' && HOME='" + h + "' setpriv --reuid=" + users.player + " --regid=" +
                                users.team + " --init-groups unshare --user --map-current-user '" ZARN3D_BINARY
                                "' --headless --keys dump.keys --max-time 10 >'" + (dir / "out.txt").string() +
                                "' 2>'" + (dir / "err.txt").string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << raw;
    const std::string err = dir.read("err.txt");
    EXPECT_TRUE(fs::is_regular_file(home / "dump.txt")) << err;
    EXPECT_EQ(err.find("is owned by another user"), std::string::npos) << err;
    EXPECT_NE(err.find("a link of another user's in a shared folder"), std::string::npos) << err;
    EXPECT_EQ(dir.read("home/keys.txt"), "the player's\n");
}

}  // namespace
