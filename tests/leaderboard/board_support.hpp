// The leaderboard's tests: the server started as a process on a free port, a PostgreSQL
// cluster of the test's own, runs recorded by the game itself, and HTTP through cpp-httplib.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "run_binary.hpp"

namespace board_testing {

using nlohmann::json;
using testing_support::RunDir;

// A server process; killed (SIGKILL) by the destructor if still running.
class Server {
public:
    // Starts zarn3d-leaderboard with args (one string per argument) plus --port 0 (or the
    // port given), waits for its "listening on" line. started() is false when it did not come.
    explicit Server(std::vector<std::string> args, int port = 0) {
        int out[2];
        if (::pipe(out) != 0) return;
        args.insert(args.begin(), ZARN3D_LEADERBOARD_BINARY);
        args.emplace_back("--port");
        args.emplace_back(std::to_string(port));
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c[256];
            const ssize_t n = ::read(out_, c, sizeof c);
            if (n <= 0) break;
            line.append(c, static_cast<std::size_t>(n));
        }
        line_ = line;
        const std::string prefix = "listening on http://127.0.0.1:";
        if (line.rfind(prefix, 0) == 0) port_ = std::atoi(line.c_str() + prefix.size());
    }
    ~Server() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    const std::string& line() const { return line_; }
    pid_t pid() const { return pid_; }
    httplib::Client client(int timeoutSeconds = 30) const {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(timeoutSeconds, 0);
        c.set_write_timeout(timeoutSeconds, 0);
        c.set_connection_timeout(5, 0);
        return c;
    }
    // Sends the signal and waits for the end; the exit status, or 128 + the signal.
    int stop(int signal = SIGTERM) {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
    bool waited_ = false;
    std::string line_;
};

// A plain TCP connection to the server's port (for clients that misbehave); -1 when refused.
inline int connectTo(int port) {
    const int c = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(c);
        return -1;
    }
    return c;
}

// The reply's JSON, or null when it has none.
inline json body(const httplib::Result& r) {
    if (!r) return nullptr;
    return json::parse(r->body, nullptr, false);
}

struct Session {
    std::string id;
    std::uint32_t seed = 0;
};

inline Session newSession(const Server& server) {
    httplib::Result r = server.client().Post("/api/sessions", "", "application/octet-stream");
    EXPECT_TRUE(r && r->status == 201) << (r ? r->body : "no reply");
    const json j = body(r);
    if (!j.is_object() || !j.contains("session")) return {};
    return {j["session"].get<std::string>(), j["seed"].get<std::uint32_t>()};
}

inline httplib::Result postRun(const Server& server, const std::string& session, int game, const std::string& name,
                               const std::string& demo) {
    httplib::Params q{{"session", session}, {"game", std::to_string(game)}, {"name", name}};
    return server.client().Post(("/api/runs?" + httplib::detail::params_to_query_str(q)).c_str(), demo,
                                "application/octet-stream");
}

// A short game: the menu, the title, shots for two seconds, then Escape ends it (about two
// seconds of play); q leaves the program at the end screen.
inline std::string shortGameScript() {
    std::string s = "0.100 3\n0.200 space\n0.500 space\n";
    char line[32];
    for (int ms = 600; ms < 2500; ms += 20) {
        std::snprintf(line, sizeof line, "%d.%03d space\n", ms / 1000, ms % 1000);
        s += line;
    }
    return s + "2.600 esc\n3.000 q\n";
}

struct Recorded {
    std::string demo;
    std::string summary;  // the headless summary line of the recording
};

// A run recorded by the game: zarn3d --headless --seed SEED --keys SCRIPT --record FILE, in a
// folder of its own under dir (so that several may be recorded at once).
inline Recorded record(const RunDir& dir, std::uint32_t seed, const std::string& script, const std::string& name) {
    const std::string folder = "rec-" + name;
    const std::string f = (dir / folder).string();
    std::filesystem::create_directories(f);
    dir.write(folder + "/run.keys", script);
    const std::string cmd = "cd '" + f + "' && HOME='" + f + "' XDG_CONFIG_HOME='" + f + "/config' XDG_DATA_HOME='" + f +
                            "/data' '" ZARN3D_BINARY "' --headless --keys run.keys --seed " + std::to_string(seed) +
                            " --record run.demo >out.txt 2>err.txt </dev/null";
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << dir.read(folder + "/err.txt");
    return {dir.read(folder + "/run.demo"), dir.read(folder + "/out.txt")};
}

// How long the short game takes on its own clock, and a margin: a run posted this long after
// its session was issued is not too soon.
constexpr double kShortGameWait = 2.6;

inline void waitSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

struct Entered {
    Session session;
    Recorded run;
};

// A new session and the short game recorded with its seed, ready to post: its game's length
// has passed since the session was issued.
inline Entered sessionWithRun(const RunDir& dir, const Server& server, const std::string& name) {
    Entered e{newSession(server), {}};
    e.run = record(dir, e.session.seed, shortGameScript(), name);
    waitSeconds(kShortGameWait);
    return e;
}

// "game1=350/2" of a summary: game K's score and kills.
inline std::pair<long, long> summaryGame(const std::string& summary, int game) {
    const std::string key = " game" + std::to_string(game) + "=";
    const std::size_t at = summary.find(key);
    if (at == std::string::npos) return {-1, -1};
    long score = -1, kills = -1;
    std::sscanf(summary.c_str() + at + key.size(), "%ld/%ld", &score, &kills);
    return {score, kills};
}



// A PostgreSQL cluster in a folder of its own, on a free port, started and stopped by the
// test: initdb and pg_ctl, as the user nobody when the test runs as root.
class PgCluster {
public:
    explicit PgCluster(const RunDir& dir) {
        const std::string bin = binaries();
        if (bin.empty()) {
            why_ = "PostgreSQL's initdb is not installed";
            return;
        }
        folder_ = dir.path() / "pg";
        std::filesystem::create_directories(folder_);
        std::string as;
        if (::geteuid() == 0) {
            // nobody must reach the folder: the folders above it are opened for passing only.
            for (std::filesystem::path p = folder_.parent_path(); p.has_relative_path() && p != "/tmp"; p = p.parent_path()) {
                struct stat st {};
                if (::stat(p.c_str(), &st) == 0 && st.st_uid == 0) ::chmod(p.c_str(), (st.st_mode & 07777) | 0111);
            }
            if (::chown(folder_.c_str(), 65534, 65534) != 0) {
                why_ = "cannot give the cluster's folder to nobody";
                return;
            }
            as = "runuser -u nobody -- ";
        }
        port_ = freePort();
        const std::string f = folder_.string();
        const std::string init = as + bin + "/initdb -D '" + f + "/data' -U zarn3d --auth=trust -E UTF8 --no-sync >'" + f +
                                 "/initdb.log' 2>&1";
        if (std::system(init.c_str()) != 0) {
            why_ = "initdb failed (see " + f + "/initdb.log)";
            return;
        }
        ctl_ = as + bin + "/pg_ctl -D '" + f + "/data' -l '" + f + "/server.log' -w";
        // TCP on the loopback only: the folder's path may be too long for a socket's name.
        const std::string start = ctl_ + " -o \"-p " + std::to_string(port_) +
                                  " -k '' -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200\" start >/dev/null";
        if (std::system(start.c_str()) != 0) {
            why_ = "pg_ctl start failed (see " + f + "/server.log)";
            return;
        }
        running_ = true;
    }
    ~PgCluster() {
        if (running_) std::system((ctl_ + " -m fast stop >/dev/null 2>&1").c_str());
    }
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    bool running() const { return running_; }
    const std::string& why() const { return why_; }
    std::string address() const { return "postgresql://zarn3d@127.0.0.1:" + std::to_string(port_) + "/postgres"; }

    static std::string binaries() {
        std::string best;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            if (std::filesystem::exists(e.path() / "bin" / "initdb") && e.path().string() > best) best = e.path().string();
        }
        return best.empty() ? best : best + "/bin";
    }

private:
    static int freePort() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        int port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
            port = ntohs(a.sin_port);
        ::close(s);
        return port;
    }

    std::filesystem::path folder_;
    std::string ctl_;
    std::string why_;
    int port_ = 0;
    bool running_ = false;
};

}  // namespace board_testing
