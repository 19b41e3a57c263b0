// The HTTP server around the API (cpp-httplib), its bounds, and its stop on a signal.
#include "leaderboard/server.hpp"

#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "leaderboard/store.hpp"
#include "platform/files/files.hpp"
#include "platform/files/user_dirs.hpp"

namespace leaderboard {

namespace {

// Set on the threads that take connections beyond the server's bound: they are answered
// 503 at once and closed.
thread_local bool overloaded = false;

constexpr std::size_t kSpillThreads = 2;
// Requests one connection may make before it is closed (a keep-alive connection holds a
// worker between its requests, up to the client timeout).
constexpr std::size_t kRequestsPerConnection = 1000;

// The server's connections: `threads` served at once, as many again waiting, the rest
// turned away by a small pool of its own.
class BoundedQueue final : public httplib::TaskQueue {
public:
    BoundedQueue(std::size_t threads, std::size_t waiting)
        : main_(threads), spill_(kSpillThreads), limit_(threads + waiting) {}

    void enqueue(std::function<void()> fn) override {
        if (open_.fetch_add(1) >= limit_) {
            spill_.enqueue([this, fn = std::move(fn)] {
                overloaded = true;
                fn();
                overloaded = false;
                --open_;
            });
            return;
        }
        main_.enqueue([this, fn = std::move(fn)] {
            fn();
            --open_;
        });
    }
    void shutdown() override {
        main_.shutdown();
        spill_.shutdown();
    }

private:
    httplib::ThreadPool main_;
    httplib::ThreadPool spill_;
    std::size_t limit_;
    std::atomic<std::size_t> open_{0};
};

void send(const Reply& reply, httplib::Response& res) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (!reply.type.empty()) res.set_content(reply.body, reply.type);
}

std::string header(const httplib::Request& req, const char* name) {
    return req.has_header(name) ? req.get_header_value(name) : std::string();
}

// The words and machine word of an error httplib answers itself (an unknown path, a body
// over the limit, a request it cannot read).
Reply errorFor(int status) {
    switch (status) {
    case 404: return Api::error(404, "There is nothing here.", "not-found");
    case 413: return Api::error(413, "A demo may be at most 4 MiB.", "too-large");
    case 414: return Api::error(414, "The address is too long.", "uri-too-long");
    case 405: return Api::error(405, "This address does not take that method.", "bad-method");
    case 500: return Api::error(500, "The board failed on this request.", "internal");
    case 503: return Api::error(503, "The board is too busy; try again in a moment.", "busy");
    default: return Api::error(status, "The request could not be read.", "bad-request");
    }
}

}  // namespace

platform::Result<std::string> defaultDatabase() {
    const std::string folder = platform::dataFolder();
    if (folder.empty()) return std::string("leaderboard.sqlite");
    ZARN3D_TRY(platform::makePrivateFolders(folder));
    return folder + "/leaderboard.sqlite";
}

int serve(const ServerOptions& options, std::FILE* out) {
    // The signals are waited for by one thread; every other thread is started with them blocked.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    std::string database = options.database;
    if (database.empty()) {
        platform::Result<std::string> made = defaultDatabase();
        if (!made.ok()) {
            std::fprintf(stderr, "zarn3d-leaderboard: %s\n", made.reason().c_str());
            return 1;
        }
        database = made.value();
    }
    platform::Result<std::unique_ptr<Store>> opened = openStore(database, options.storeConnections);
    if (!opened.ok()) {
        std::fprintf(stderr, "zarn3d-leaderboard: %s\n", opened.reason().c_str());
        return 1;
    }
    Store& store = *opened.value();
    const int workers = options.verifyWorkers > 0 ? options.verifyWorkers
                                                  : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    Verifier verifier(workers, options.verifyQueue, options.bounds);
    Api api(store, verifier, options.limits);

    httplib::Server server;
    const auto connections = static_cast<std::size_t>(std::max(1, options.connections));
    server.new_task_queue = [connections] { return new BoundedQueue(connections, connections); };
    server.set_payload_max_length(kMaxDemoBytes);
    server.set_read_timeout(options.clientSeconds, 0);
    server.set_write_timeout(options.clientSeconds, 0);
    server.set_keep_alive_timeout(options.clientSeconds);
    server.set_keep_alive_max_count(kRequestsPerConnection);
    // A reply goes out as it is written: its header and body are separate writes, which the
    // kernel would otherwise hold back for the acknowledgement of the first.
    server.set_tcp_nodelay(true);
    // Server-Timing names the board to the page it serves, which then looks for it (a page
    // served elsewhere asks nothing, and logs no failed request).
    server.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Server-Timing", "zarn3d-board"}});

    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response& res) {
        if (!overloaded) return httplib::Server::HandlerResponse::Unhandled;
        Reply busy = errorFor(503);
        busy.headers.emplace_back("Retry-After", "1");
        busy.headers.emplace_back("Connection", "close");
        send(busy, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& res) -> httplib::Server::HandlerResponse {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            const int status = res.status;
            send(errorFor(status), res);
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        send(errorFor(500), res);
    });

    server.Get("/api/health", [&](const httplib::Request&, httplib::Response& res) { send(api.health(), res); });
    server.Post("/api/sessions", [&](const httplib::Request& req, httplib::Response& res) {
        send(api.newSession(req.remote_addr), res);
    });
    server.Post("/api/runs", [&](const httplib::Request& req, httplib::Response& res) {
        send(api.postRun(req.params, header(req, "Content-Type"), req.body, req.remote_addr), res);
    });
    server.Get("/api/board", [&](const httplib::Request& req, httplib::Response& res) {
        send(api.board(req.params, header(req, "If-None-Match")), res);
    });
    server.Get(R"(/api/runs/([^/]+))", [&](const httplib::Request& req, httplib::Response& res) {
        send(api.run(req.matches[1]), res);
    });
    server.Get(R"(/api/runs/([^/]+)/demo)", [&](const httplib::Request& req, httplib::Response& res) {
        send(api.demo(req.matches[1]), res);
    });
    server.Get("/board", [&](const httplib::Request& req, httplib::Response& res) {
        Reply page = api.boardPage(req.params, header(req, "If-None-Match"));
        page.headers.emplace_back("Content-Security-Policy",
                                  "default-src 'none'; style-src 'unsafe-inline'; img-src data:; connect-src 'self'; base-uri 'none'; "
                                  "form-action 'none'; frame-ancestors 'none'");
        send(page, res);
    });
    // Crawlers may read everything (a robots.txt in the site comes first).
    server.Get("/robots.txt", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("User-agent: *\nAllow: /\n", "text/plain; charset=utf-8");
    });
    if (!options.site.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(options.site, ec) || !server.set_mount_point("/", options.site)) {
            std::fprintf(stderr, "zarn3d-leaderboard: %s: not a folder to serve\n", platform::shownBytes(options.site).c_str());
            return 1;
        }
        server.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    }

    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.host);
        if (port < 0) port = 0;
    } else if (!server.bind_to_port(options.host, port)) {
        port = 0;
    }
    if (port == 0) {
        std::fprintf(stderr, "zarn3d-leaderboard: cannot listen on %s:%d\n", platform::shownBytes(options.host).c_str(),
                     options.port);
        return 1;
    }
    const bool v6 = options.host.find(':') != std::string::npos;
    std::fprintf(out, "listening on http://%s%s%s:%d/\n", v6 ? "[" : "", options.host.c_str(), v6 ? "]" : "", port);
    std::fflush(out);

    std::thread stopper([&server, stops] {
        int signal = 0;
        sigwait(&stops, &signal);
        server.stop();
    });
    // Returns once stopped, with every request in flight answered.
    const bool listened = server.listen_after_bind();
    if (stopper.joinable()) {
        // A listen that failed by itself: the signal thread is woken to end.
        if (!listened) pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    return listened ? 0 : 1;
}

}  // namespace leaderboard
