// Verification: a run's demo replayed in the game's own core, in a bounded pool of worker
// threads, and the result of the game it is entered for, computed here and nowhere else.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/session.hpp"
#include "machine/result.hpp"

namespace leaderboard {

// A refusal: the words a player reads and the machine word that names it.
struct Refusal {
    std::string reason;
    std::string code;
};

struct Verified {
    std::int64_t score = 0;
    std::int64_t kills = 0;
    double seconds = 0.0;  // game K's length on its own clock
};

// The most games one session takes (the replay's record lists that many).
constexpr std::int32_t kMaxGame = 64;

// What a run must be for: the session's seed, game K, and the time since the session was
// issued. Replays the demo (bounded by `bounds`) and checks it played game K to its game
// over with game K's seed and that game K takes no longer than the time since then.
platform::Result<Verified, Refusal> verifyRun(std::string_view demo, std::uint32_t sessionSeed, std::int32_t game,
                                              double secondsSinceIssued, app::ReplayBounds bounds);

// A fixed number of worker threads and a bounded queue of runs waiting for one.
class Verifier {
public:
    Verifier(int workers, std::size_t queueLimit, app::ReplayBounds bounds);
    ~Verifier();
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    // Verifies on a worker and waits for the verdict. With the queue full, fails at once
    // with code "busy".
    platform::Result<Verified, Refusal> verify(std::string_view demo, std::uint32_t sessionSeed, std::int32_t game,
                                               double secondsSinceIssued);
    int workers() const { return static_cast<int>(threads_.size()); }

private:
    void work();

    app::ReplayBounds bounds_;
    std::size_t queueLimit_;
    std::deque<std::function<void()>> queue_;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace leaderboard
