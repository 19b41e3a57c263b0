// The headless and the window's links to a leaderboard.
#include "client/board_link.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/board_rules.hpp"
#include "app/options.hpp"
#include "client/board_client.hpp"
#include "files/files.hpp"
#include "files/user_dirs.hpp"
#include "host/host_core.hpp"

namespace client {

namespace {

using Clock = std::chrono::steady_clock;

// A game entered for a session: the seed it was played with and when the session came.
struct Entry {
    BoardSession session;
    // Read by HeadlessBoard::finish, which counts each game's earliest sending time from here.
    Clock::time_point issued;
};

// Both boards seed through here, so a session's seed and a game's number alone fix the seed the
// game is played with.
void seedFor(const BoardSession& session, std::uint64_t game, platform::RandomState& random) {
    random.fixedSeed = true;
    random.fixedSeedValue = app::boardGameSeed(session.seed, static_cast<std::uint32_t>(game));
}

// The run's seeding as the command line set it, for a game played without a board.
struct OwnSeeding {
    bool fixed = false;
    std::uint32_t value = 0;
    // With no seed given this holds false and 0. Applying it also undoes the fixed seed that an
    // earlier board game left in random.
    explicit OwnSeeding(const app::Options& o) : fixed(o.seed.has_value()), value(o.seed.value_or(0)) {}
    void apply(platform::RandomState& random) const {
        random.fixedSeed = fixed;
        random.fixedSeedValue = value;
    }
};

// --- headless: one session for the whole run ---------------------------------------------
class HeadlessBoard final : public app::BoardPlay {
public:
    // The session must already be taken. Its clock starts here, after the board's answer, so the
    // waits in finish are never counted from too early a moment. The options and the recording are
    // not copied and must outlive this object.
    HeadlessBoard(const app::BoardContext& c, BoardSession session)
        : options_(*c.options), recording_(c.recording), out_(c.out), entry_{std::move(session), Clock::now()} {}

    void titleShown(std::uint64_t) override {}
    void seedGame(std::uint64_t game, platform::RandomState& random) override { seedFor(entry_.session, game, random); }
    // The board replays a demo to the end of the game it is sent for, so the recording as it
    // stands after the last game enters each of them: one copy is held, however many games.
    void gameOver(std::uint64_t game, float seconds) override {
        // Games past the 64th are not listed for sending, but the demo below still grows with
        // them.
        if (games_.size() < static_cast<std::size_t>(kMaxGames)) games_.push_back({game, seconds});
        demo_ = platform::recordedText(*recording_);
    }
    void finish() override {
        for (const Game& g : games_) {
            if (demo_.empty()) {
                std::fprintf(out_, "board: game %llu: not entered: the run is longer than a board takes\n",
                             static_cast<unsigned long long>(g.game));
                continue;
            }
            // A run cannot reach the board sooner after its session began than it takes to play.
            const auto due = entry_.issued + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(static_cast<double>(g.seconds) + 0.25));
            // Returns at once when the moment has passed. For a game with 90 seconds, the sending
            // waits until 90.25 seconds after entry_.issued.
            std::this_thread::sleep_until(due);
            const BoardRun run{options_.leaderboard, entry_.session.id, entry_.session.expires, g.game, options_.playerName, demo_};
            const BoardVerdict v = sendRun(run);
            // verdictNotice would promise that an offline run is kept. Nothing is kept here, so
            // that case gets its own words.
            std::string line = v.kind == BoardVerdict::Kind::offline ? "not sent: " + v.reason : verdictNotice(v);
            if (v.kind == BoardVerdict::Kind::entered) line += " (score " + std::to_string(v.score) + ")";
            std::fprintf(out_, "board: game %llu: %s\n", static_cast<unsigned long long>(g.game),
                         platform::shownBytes(line).c_str());
        }
        std::fflush(out_);
    }

private:
    // The most games of one session a board takes.
    static constexpr int kMaxGames = 64;
    struct Game {
        std::uint64_t game;
        float seconds;
    };
    const app::Options& options_;
    const platform::Demo* recording_;
    std::FILE* out_;
    Entry entry_;
    std::vector<Game> games_;
    std::string demo_;
};

// --- the window: a thread of its own ------------------------------------------------------
class WindowBoard final : public app::BoardPlay {
public:
    explicit WindowBoard(const app::BoardContext& c)
        : options_(*c.options), own_(*c.options), host_(c.host), recording_(c.recording), err_(c.err) {
        // The order matters: the worker reads keptPath_ without the lock, so the path is set
        // before the thread starts. It stays empty without a data folder, and then no run is kept.
        const std::string data = platform::dataFolder();
        if (!data.empty()) keptPath_ = data + "/" + std::string(kKeptRunsFile);
        if (host_) host_->listenForTurns(&WindowBoard::onTurn, this);
        thread_ = std::thread([this] { work(); });
        // Queued before the constructor returns, so runs left from earlier starts go ahead of any
        // session request or new run.
        post(SendKept{});
    }
    ~WindowBoard() override { finish(); }

    // Asks for a session unless one is waiting or already on its way, so repeated titles queue one
    // request. After a failed request the next title asks again. The job is queued by hand because
    // post would lock mutex_ a second time.
    void titleShown(std::uint64_t) override {
        std::lock_guard lock(mutex_);
        if (ready_ || asking_) return;
        asking_ = true;
        jobs_.emplace_back(TakeSession{});
        wake_.notify_one();
    }

    // Takes the waiting session out of ready_, so each session serves one game. If none has come
    // yet, the game is played with the command line's seeding and is not entered; a session that
    // arrives later waits for the next game.
    void seedGame(std::uint64_t game, platform::RandomState& random) override {
        std::optional<Entry> taken;
        std::string why;
        {
            std::lock_guard lock(mutex_);
            taken.swap(ready_);
            why = sessionFailure_;
        }
        // A game left before its end loses its entry here, so its session cannot be attached to
        // the new game.
        current_.reset();
        if (!taken) {
            own_.apply(random);
            tell(why.empty() ? "offline: this game will not be entered" : "offline: this game will not be entered (" + why + ")");
            return;
        }
        seedFor(taken->session, game, random);
        current_ = std::move(taken);
        currentGame_ = game;
    }

    void gameOver(std::uint64_t game, float) override {
        // A game played without a session, or one whose number is not the seeded one, has nothing
        // to send.
        if (!current_ || currentGame_ != game) return;
        BoardRun run{options_.leaderboard, current_->session.id, current_->session.expires, game, options_.playerName,
                     platform::recordedText(*recording_)};
        // The run has its own copies of the session's id and end by now. Clearing the entry means
        // a second call for this game sends nothing.
        current_.reset();
        if (run.name.empty()) {
            tell("not entered: no player name is set");
            return;
        }
        if (run.demo.empty()) {
            tell("not entered: the run is longer than a board takes");
            return;
        }
        post(std::move(run));
    }

    // Lets the worker empty its queue, cancels what is left after kFinishSeconds, then joins it.
    // The destructor calls this too; after the first call the thread is no longer joinable and the
    // call returns at once.
    void finish() override {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        // What is on its way has a moment to arrive; then it is given up (a run stays kept).
        std::unique_lock lock(mutex_);
        // Both conditions are needed: a job in hand has already left the queue, so an empty queue
        // alone does not mean the work is done.
        if (!idle_.wait_for(lock, std::chrono::seconds(kFinishSeconds), [this] { return jobs_.empty() && !busy_; }))
            cancel_ = true;
        // The worker needs the mutex to see that it should stop, so joining with it held would
        // never end.
        lock.unlock();
        thread_.join();
        // The host holds a bare pointer to this object, so it must be dropped before the object
        // goes.
        if (host_) host_->listenForTurns(nullptr, nullptr);
    }

private:
    struct TakeSession {};
    struct SendKept {};
    using Job = std::variant<TakeSession, SendKept, BoardRun>;
    static constexpr int kFinishSeconds = 5;

    void post(Job job) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        wake_.notify_one();
    }

    // A line for the player: a notice at the next turn, and on standard error.
    void tell(const std::string& text) {
        std::fprintf(err_, "zarn3d: board: %s\n", platform::shownBytes(text).c_str());
        std::fflush(err_);
        std::lock_guard lock(mutex_);
        notice_ = text;
        noticeWaiting_ = true;
    }

    static void onTurn(void* context) {
        auto& self = *static_cast<WindowBoard*>(context);
        // The flag is read without the lock, so a turn with nothing to show does not wait for the
        // mutex.
        if (!self.noticeWaiting_.load(std::memory_order_acquire)) return;
        std::lock_guard lock(self.mutex_);
        self.host_->showNotice(self.notice_);
        self.noticeWaiting_ = false;
    }

    // The worker's loop. Taking a job and setting busy_ happen under one lock, so finish cannot
    // find the queue empty and the worker idle while a job is in hand. The job itself runs
    // unlocked, and the game's thread is not held up by the network.
    void work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                busy_ = false;
                idle_.notify_all();
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                // Stopping alone does not end the loop: jobs still queued are run first, and after
                // a cancel they see cancel_ set.
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
                busy_ = true;
            }
            if (std::holds_alternative<TakeSession>(job)) askSession();
            else if (std::holds_alternative<SendKept>(job)) sendKept();
            else send(std::get<BoardRun>(job));
        }
    }

    void askSession() {
        platform::Result<BoardSession> got = takeSession(options_.leaderboard, &cancel_);
        // Locked only once the network call is over. asking_ and ready_ change together, so
        // titleShown cannot slip in between and ask for a second session.
        std::lock_guard lock(mutex_);
        asking_ = false;
        if (got.ok()) {
            ready_ = Entry{std::move(got.value()), Clock::now()};
            sessionFailure_.clear();
        } else {
            sessionFailure_ = got.reason();
        }
    }

    // The kept copy is removed only on a final answer, either entered or refused for good. When
    // the board is offline or refuses for now, the copy stays for the next start, and the player
    // is told if keeping it failed.
    void send(const BoardRun& run) {
        // Kept first: a run the program cannot send, or that a crash interrupts, goes at the next start.
        const platform::Status kept = keptPath_.empty() ? platform::failure("no data folder") : keepRun(keptPath_, run);
        const BoardVerdict v = sendRun(run, &cancel_);
        if (v.kind != BoardVerdict::Kind::entered && !refusalIsFinal(v)) {
            if (!kept.ok()) tell("not entered: " + v.reason + "; not kept: " + kept.reason());
            else if (v.kind == BoardVerdict::Kind::refused) tell("not entered: " + v.reason + "; kept, sent at the next start");
            else tell(verdictNotice(v));
            return;
        }
        if (kept.ok()) {
            if (const platform::Status forgot = forgetRun(keptPath_, run); !forgot.ok())
                std::fprintf(err_, "zarn3d: board: %s\n", forgot.reason().c_str());
        }
        tell(verdictNotice(v));
    }

    // Works through a list read once, so taking runs out of the file does not disturb the loop.
    // Runs with no final answer stay in the file.
    void sendKept() {
        if (keptPath_.empty()) return;
        platform::Result<std::vector<BoardRun>> runs = keptRuns(keptPath_);
        if (!runs.ok()) {
            tell("the kept runs cannot be read: " + runs.reason());
            return;
        }
        for (const BoardRun& run : runs.value()) {
            // On a cancel the remaining runs are left in the file untouched.
            if (cancel_) return;
            // Checked before sending, which spares a network exchange for a run whose session is
            // over.
            if (sessionExpired(run.expires)) {
                (void)forgetRun(keptPath_, run);
                tell("a kept run's session has expired: dropped");
                continue;
            }
            const BoardVerdict v = sendRun(run, &cancel_);
            if (v.kind == BoardVerdict::Kind::offline || (v.kind == BoardVerdict::Kind::refused && !refusalIsFinal(v))) continue;
            (void)forgetRun(keptPath_, run);
            if (v.kind == BoardVerdict::Kind::entered) tell("kept run sent: " + verdictNotice(v));
            else if (v.code == "session-expired") tell("a kept run's session has expired: dropped");
            else tell("kept run " + verdictNotice(v));
        }
    }

    const app::Options& options_;
    OwnSeeding own_;
    platform::HostCore* host_;
    const platform::Demo* recording_;
    std::FILE* err_;
    std::string keptPath_;
    // The game's thread alone.
    std::optional<Entry> current_;
    // Has a meaning only while current_ is set.
    std::uint64_t currentGame_ = 0;
    // Shared with the thread, under the mutex.
    std::mutex mutex_;
    // wake_ tells the worker of a new job or of stopping; idle_ tells finish that the worker has
    // come back for its next job.
    std::condition_variable wake_, idle_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    // Starts as true so that finish does not take a thread that has yet to reach its loop for an
    // idle one.
    bool busy_ = true;
    bool asking_ = false;
    // A session waiting for the next game: filled by askSession, emptied by seedGame.
    std::optional<Entry> ready_;
    // Why the last request failed; empty before the first failure and after a success.
    std::string sessionFailure_;
    std::string notice_;
    std::atomic<bool> noticeWaiting_{false};
    // Atomic because the worker's network calls watch it without holding the mutex.
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

}  // namespace

// The window's board is made at once and asks for sessions later from its thread. The headless one
// needs its session first, so this call waits for the network, and returns null when no session
// comes.
std::unique_ptr<app::BoardPlay> makeBoard(const app::BoardContext& c) {
    const app::Options& o = *c.options;
    if (!c.headless) return std::make_unique<WindowBoard>(c);
    BoardSession session;
    // A session named on the command line is used without asking the board. Its seed comes from
    // the options, 0 when none is given, and its end stays empty.
    if (!o.boardSession.empty()) {
        session.id = o.boardSession;
        session.seed = o.seed.value_or(0);
    } else {
        platform::Result<BoardSession> got = takeSession(o.leaderboard);
        if (!got.ok()) {
            std::fprintf(c.err, "zarn3d: %s: %s; the run is not entered\n", platform::shownBytes(o.leaderboard).c_str(),
                         got.reason().c_str());
            return nullptr;
        }
        session = std::move(got.value());
    }
    std::fprintf(c.out, "board: session %s seed %u\n", session.id.c_str(), static_cast<unsigned>(session.seed));
    return std::make_unique<HeadlessBoard>(c, std::move(session));
}

}  // namespace client
