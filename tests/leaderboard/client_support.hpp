// The game as a board's client under test: stand-in servers that answer badly, on free ports
// of the loopback.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace board_testing {

// A server that answers every request with the same bytes (garbage), or holds every
// connection without a word (silent), or is not there at all (closed: its port was let go).
class BadServer {
public:
    enum class Mode { garbage, silent, closed };
    explicit BadServer(Mode mode, std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")
        : mode_(mode), answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return;
        port_ = ntohs(a.sin_port);
        if (mode_ == Mode::closed) {
            ::close(listener_);
            listener_ = -1;
            return;
        }
        ::listen(listener_, 16);
        thread_ = std::thread([this] { serve(); });
    }
    ~BadServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int c : held_) ::close(c);
        if (listener_ >= 0) ::close(listener_);
    }
    BadServer(const BadServer&) = delete;
    BadServer& operator=(const BadServer&) = delete;

    int port() const { return port_; }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    void serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c < 0) continue;
            if (mode_ == Mode::silent) {
                held_.push_back(c);
                continue;
            }
            char request[4096];
            pollfd r{c, POLLIN, 0};
            if (::poll(&r, 1, 1000) > 0) (void)::read(c, request, sizeof request);
            (void)::write(c, answer_.data(), answer_.size());
            ::close(c);
        }
    }

    Mode mode_;
    std::string answer_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<int> held_;
    std::thread thread_;
};

}  // namespace board_testing

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace board_testing {

// An X server of the test's own (Xvfb on the first free display), stopped by the destructor.
class XServer {
public:
    XServer() {
        if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
            char c[16];
            const ssize_t n = ::read(fds[0], c, sizeof c);
            if (n <= 0) break;
            number.append(c, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        if (!number.empty() && number.back() == '\n') display_ = ":" + number.substr(0, number.size() - 1);
    }
    ~XServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The game in a window on that display, in the run folder (its home, settings and data), its
// output in out.txt and err.txt there; keys typed into it through xdotool.
class Window {
public:
    Window(const XServer& x, const std::filesystem::path& dir, const std::string& args) : x_(x), dir_(dir) {
        const std::string d = dir.string();
        // Under the sanitizers: what D-Bus keeps for the process's life (SDL reaches it on a
        // real display) is not the game's leak.
        std::ofstream(dir / "lsan.supp") << "leak:libdbus-1.so\n";
        // A settings file of the player's: not a first run, which asks how the player watches.
        std::filesystem::create_directories(dir / "config" / "zarn3d");
        if (!std::filesystem::exists(dir / "config" / "zarn3d" / "zarn3d.conf"))
            std::ofstream(dir / "config" / "zarn3d" / "zarn3d.conf") << "view = sbs\n";
        const std::string cmd = "cd '" + d + "' && LSAN_OPTIONS=suppressions='" + d + "/lsan.supp' DISPLAY=" + x.display() +
                                " SDL_AUDIODRIVER=dummy HOME='" + d +
                                "' XDG_CONFIG_HOME='" + d + "/config' XDG_DATA_HOME='" + d + "/data' XDG_STATE_HOME='" +
                                d + "/state' exec '" ZARN3D_BINARY "' --window 640x480 " + args +
                                " >out.txt 2>err.txt </dev/null";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The window, given the focus (there is no window manager to give it).
        xdotool("search --sync --onlyvisible --pid " + std::to_string(pid_) + " windowfocus --sync");
    }
    ~Window() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Types the keys (xdotool's names), one after the other.
    void keys(const std::string& names) const { xdotool("key --delay 60 " + names); }
    std::string err() const { return read("err.txt"); }
    std::string out() const { return read("out.txt"); }
    // Waits at most `seconds` for text on standard error.
    bool waitForErr(const std::string& text, double seconds) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (err().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Waits at most `seconds` for the program's end; its exit status, or -1.
    int wait(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

private:
    void xdotool(const std::string& args) const {
        (void)std::system(("DISPLAY=" + x_.display() + " timeout 30 xdotool " + args + " >/dev/null 2>&1").c_str());
    }
    std::string read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    const XServer& x_;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

}  // namespace board_testing
