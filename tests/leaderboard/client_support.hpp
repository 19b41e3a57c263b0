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
