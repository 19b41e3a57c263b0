// The replay of a submitted run and its verdict.
#include "leaderboard/verify.hpp"

#include <future>

#include "leaderboard/seeds.hpp"

namespace leaderboard {

namespace {

// Only `damaged` leaves the switch, so its message alone carries the replay's own reason.
Refusal refusalOf(const app::ReplayFailure& f) {
    switch (f.refusal) {
    case app::ReplayRefusal::notADemo:
        return {"This is not a zarn3d demo.", "not-a-demo"};
    case app::ReplayRefusal::unknownVersion:
        return {"This demo was made by a version of zarn3d the board does not know.", "unknown-version"};
    case app::ReplayRefusal::overBounds:
        return {"This demo runs longer than any game the board takes.", "replay-too-long"};
    case app::ReplayRefusal::damaged:
        break;
    }
    return {"This demo is damaged: " + f.reason, "damaged-demo"};
}

}  // namespace

platform::Result<Verified, Refusal> verifyRun(std::string_view demo, std::uint32_t sessionSeed, std::int32_t game,
                                              double secondsSinceIssued, app::ReplayBounds bounds) {
    // Checked before the casts below: game 0 would make `game - 1` wrap to a huge index.
    if (game < 1 || game > kMaxGame) return Refusal{"There is no such game in a session.", "bad-game"};
    // The replay need not go past the game being entered. `bounds` is this call's own copy, so the
    // caller's bounds stay as they were.
    bounds.stopAfterGames = static_cast<std::uint64_t>(game);
    const platform::Result<app::ReplayedRun, app::ReplayFailure> replayed = app::replayDemoText(demo, bounds);
    if (!replayed.ok()) return refusalOf(replayed.failure());
    const app::ReplayedRun& run = replayed.value();
    const auto k = static_cast<std::size_t>(game - 1);
    // Game 3 sits at index 2, so both the count of games played and the length of the list must
    // reach it before it is indexed.
    if (run.gamesPlayed < static_cast<std::uint64_t>(game) || k >= run.games.size())
        return Refusal{"This demo does not play game " + std::to_string(game) + " to its end.", "no-game-over"};
    const app::ReplayedGame& g = run.games[k];
    if (g.seed != gameSeed(sessionSeed, static_cast<std::uint32_t>(game)))
        return Refusal{"This game was not played with its session's seed.", "wrong-seed"};
    // A slowed or tool-assisted game cannot have been made in less time than it takes.
    if (static_cast<double>(g.seconds) > secondsSinceIssued)
        return Refusal{"This run arrived sooner after its session began than the game takes to play.", "too-soon"};
    // The table holds scores of 64 bits; the game's float may stand for more than that.
    constexpr float kMostStored = 9.0e18f;
    // Written as what must hold, so that a NaN fails it too. 9.0e18 lies below 2^63 (about
    // 9.22e18), which keeps the casts below defined; they drop the fraction, so 1234.7 is stored
    // as 1234.
    if (!(g.score >= 0.0f && g.score < kMostStored && g.kills >= 0.0f && g.kills < kMostStored))
        return Refusal{"This game's score is beyond what the board holds.", "score-out-of-range"};
    return Verified{static_cast<std::int64_t>(g.score), static_cast<std::int64_t>(g.kills), static_cast<double>(g.seconds)};
}

Verifier::Verifier(int workers, std::size_t queueLimit, app::ReplayBounds bounds)
    : bounds_(bounds), queueLimit_(queueLimit) {
    // Threads start in the body, once every member they use has been built. At least one worker is
    // needed, or verify() would wait for ever.
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

Verifier::~Verifier() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
}

platform::Result<Verified, Refusal> Verifier::verify(std::string_view demo, std::uint32_t sessionSeed, std::int32_t game,
                                                     double secondsSinceIssued) {
    std::packaged_task<platform::Result<Verified, Refusal>()> task(
        [&] { return verifyRun(demo, sessionSeed, game, secondsSinceIssued, bounds_); });
    std::future<platform::Result<Verified, Refusal>> verdict = task.get_future();
    {
        std::lock_guard lock(mutex_);
        // The limit counts runs still waiting, not those a worker has already taken.
        if (queue_.size() >= queueLimit_ || stopping_)
            return Refusal{"The board is checking too many runs; try again in a moment.", "busy"};
        queue_.emplace_back([&task] { task(); });
    }
    ready_.notify_one();
    // The queued job refers to `task` in this frame, and the task to the arguments, so the wait
    // also keeps them alive. An exception in the replay is rethrown here instead of ending the
    // worker.
    return verdict.get();
}

void Verifier::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Reached with an empty queue only when stopping: runs already queued are still
            // verified before the worker leaves.
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Run with the lock released, so other workers and callers can use the queue during a
        // replay.
        job();
    }
}

}  // namespace leaderboard
