// The session: host choice, demo record and replay, the run, the verdict and exit status.
#include "app/session.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <utility>

#include "app/board_rules.hpp"
#include "app/flow.hpp"
#include "app/game.hpp"
#include "app/options.hpp"
#include "app/settings.hpp"
#include "app/summary.hpp"
#include "machine/demo.hpp"
#include "files/files.hpp"
#include "files/text_writer.hpp"
#include "host/host_core.hpp"
#include "ports/headless/host_headless.hpp"
#include "files/keyscript.hpp"
#include "machine/random.hpp"
#include "host/replay_watch.hpp"
#include "screens/screens.hpp"

namespace app {

namespace {

// A replay takes the demo's own start: its clock, its clock's fineness and, unless a score
// file is named, its table, whose changes then stay in memory.
void startFromDemo(Game& g, const platform::Demo& replay, bool scoresGiven) {
    g.rt.clock.startSecondsSinceMidnight = replay.startTime;
    g.rt.clock.fine = replay.fineClock;
    if (replay.hasRandomState) platform::seedRandom(g.rt.random, replay.randomState);
    if (scoresGiven) return;
    for (int i = 0; i < platform::kScoreEntries; ++i) g.scores.highScores[i] = replay.scores[static_cast<std::size_t>(i)];
    g.scores.load = false;
    g.scores.save = false;
}

// What ended the run.
struct RunEnd {
    int status = status::ok;
    bool endedByHost = false;  // the host ended it (window closed, scripted quit, time limit)
    bool demoRanOut = false;   // the replay went past the end of its demo
};

// The host's end, or what ended the program: its own return, a replay past its demo's
// end, or a failure.
RunEnd runEnd(platform::Task<>& program, const platform::HostEnd& hostEnd, SessionIo& io) {
    RunEnd end;
    if (hostEnd.byHost) {
        end.status = hostEnd.status;
        end.endedByHost = true;
        return end;
    }
    try {
        program.result();
    } catch (const platform::DemoExhausted&) {
        end.demoRanOut = true;
    } catch (const std::exception& e) {
        std::fprintf(io.err, "zarn3d: %s\n", e.what());
        end.status = status::startFailed;
    }
    return end;
}

// The verdict on a replay the host did not end: it must end where its demo ends, having
// used every recorded value.
void judgeReplay(const platform::Demo& replay, const std::string& file, RunEnd& end, SessionIo& io) {
    if (end.endedByHost) return;
    const bool allUsed = platform::demoUsedUp(replay);
    if (end.demoRanOut && replay.endedByExit) {
        // The recorded session was ended by its host at this very point.
        end.status = replay.exitStatus;
        end.endedByHost = true;
    } else if (end.demoRanOut) {
        std::fprintf(io.err, "zarn3d: %s: the session went on past the end of the demo\n",
                     platform::shownBytes(file).c_str());
        end.status = status::replayDiffers;
    } else if (!allUsed || replay.endedByExit) {
        std::fprintf(io.err, "zarn3d: %s: the session ended before the demo did\n", platform::shownBytes(file).c_str());
        end.status = status::replayDiffers;
    }
}

}  // namespace

double wallClockSecondsSinceMidnight() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
#if defined(__linux__) || defined(__EMSCRIPTEN__)
    if (!localtime_r(&t, &local)) return platform::kDefaultStartSeconds;
#elif defined(_WIN32)
    if (localtime_s(&local, &t) != 0) return platform::kDefaultStartSeconds;
#else
#error "the local time of day: no way known on this system"
#endif
    double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    seconds -= std::floor(seconds);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + seconds;
}

int runCommandLine(int argc, const char* const* argv, SessionIo& io) {
    RunFiles files;
    const platform::Result<Options> parsed = parseRunOptions(argc, argv, files, io.unusableSettings, io.defaultFpsLimit);
    if (!parsed.ok()) {
        std::fprintf(io.err, "zarn3d: %s\n%s", parsed.reason().c_str(), usageText().c_str());
        return status::badInput;
    }
    const Options& options = parsed.value();
    if (options.help) {
        std::fputs(usageText().c_str(), io.out);
        return status::ok;
    }
    if (options.version) {
        std::fputs(versionText().c_str(), io.out);
        return status::ok;
    }
    return runSession(options, files, io);
}

namespace {

// A session from its inputs to its report; held on the heap so that a host with its own
// loop can finish it after runSession has returned.
struct Session {
    Options options;
    platform::TextWriter writer;  // the settings' write-backs
    RunFiles files;
    SessionIo io;
    std::shared_ptr<platform::ScriptStream> script;
    platform::Demo replay;
    platform::Demo recording;
    platform::Demo boardRecording;  // the run for a leaderboard, in memory
    std::unique_ptr<platform::ReplayWatch> watch;  // --watch: the watcher's pace
    double watchSeconds = 0.0;                     // the watched demo's length
    std::unique_ptr<BoardPlay> board;
    bool replaying = false;
    bool recordingOn = false;
    std::unique_ptr<Game> game = std::make_unique<Game>();
    std::unique_ptr<platform::HostPort> port;
    platform::HeadlessHost* headless = nullptr;
    std::unique_ptr<platform::HostCore> core;
    platform::Task<> program;
    std::chrono::steady_clock::time_point wallStart;
};

// The largest demo watched (a file's or a board's).
constexpr std::size_t kMaxWatchedBytes = 64u << 20;

// The clock's last reading in a demo's text, less its start: the demo's length.
double demoSeconds(std::string_view text, double start) {
    const std::size_t at = text.rfind("\nc ");
    if (at == std::string_view::npos) return 0.0;
    const std::string word(text.substr(at + 3, text.find_first_of(" \n", at + 3) - at - 3));
    char* end = nullptr;
    const double last = std::strtod(word.c_str(), &end);
    return end && *end == '\0' ? std::max(0.0, last - start) : 0.0;
}

// --watch: the demo of a file or a board's run, read whole and refused before anything runs.
bool readWatched(Session& s, int& status) {
    const std::string& source = s.options.watch;
    platform::Result<std::string> text = platform::failure("built without a leaderboard client: only files can be watched");
    if (!checkBoardAddress(source).ok()) {
        text = platform::readPlainFile(source, kMaxWatchedBytes);
        if (!text.ok()) text = platform::failure(platform::shownBytes(source) + ": ", text.failure());
    } else if (s.io.fetchRun) {
        text = s.io.fetchRun(source, kMaxWatchedBytes);
    }
    platform::Status parsed = text.ok() ? platform::parseDemo(text.value(), source, s.replay) : platform::Status(text.failure());
    if (text.ok() && !std::string_view(text.value()).starts_with("zarn3d-demo "))
        parsed = platform::failure(platform::shownBytes(source) + ": not a zarn3d demo");
    if (!parsed.ok()) {
        std::fprintf(s.io.err, "zarn3d: %s\n", parsed.reason().c_str());
        status = status::badInput;
        return false;
    }
    s.replaying = true;
    s.watchSeconds = demoSeconds(text.value(), s.replay.startTime);
    return true;
}

// The script and the demo are refused before anything runs. False with the status set.
bool readInputs(Session& s, int& status) {
    if (s.options.headless && !s.options.keysFile.empty()) {
        s.script = std::make_shared<platform::ScriptStream>();
        if (const platform::Status opened = s.script->open(s.options.keysFile); !opened.ok()) {
            std::fprintf(s.io.err, "%s\n", opened.reason().c_str());
            status = status::badInput;
            return false;
        }
    }
    if (!s.options.watch.empty()) return readWatched(s, status);
    s.replaying = !s.options.replayFile.empty();
    if (s.replaying) {
        if (const platform::Status loaded = platform::loadDemo(s.options.replayFile, s.replay); !loaded.ok()) {
            std::fprintf(s.io.err, "%s\n", loaded.reason().c_str());
            status = status::badInput;
            return false;
        }
    }
    return true;
}

std::unique_ptr<platform::HostPort> makeHeadless(Session& s) {
    platform::HeadlessOptions h = headlessOptions(s.options);
    h.script = std::move(s.script);
    if (s.replaying) h.startTime = s.replay.startTime;
    auto made = std::make_unique<platform::HeadlessHost>(s.game->rt, std::move(h));
    if (const platform::Status started = made->start(); !started.ok()) {
        std::fprintf(s.io.err, "zarn3d: %s\n", started.reason().c_str());
        return nullptr;
    }
    s.headless = made.get();
    return made;
}

std::unique_ptr<platform::HostPort> makeWindow(Session& s) {
    if (!s.io.makeWindowHost) {
        std::fprintf(s.io.err, "zarn3d: built without a window; use --headless\n");
        return nullptr;
    }
    // With no display the window host says so itself (and points to --headless).
    return s.io.makeWindowHost(windowOptions(s.options));
}

// Every host the program can run on, by what chooses it.
struct HostMaker {
    bool headless;
    std::unique_ptr<platform::HostPort> (*make)(Session& s);
};
constexpr HostMaker kHosts[] = {{true, &makeHeadless}, {false, &makeWindow}};

// How long the window says that settings lines were passed over.
constexpr double kSettingsNoticeSeconds = 5.0;

// The stereo tuning's values, for the notice a tuning key shows.
std::size_t tuningLine(void* context, char* out, std::size_t size) {
    const camera::Tuning t = camera::tuningOf(static_cast<const Game*>(context)->stereo);
    char text[96];
    const int n = std::snprintf(text, sizeof text, "zoom %.3g eyes %.3g bal %d x %.3g y %.3g t %.3g",
                                static_cast<double>(t.Zoom), static_cast<double>(t.Spacing), t.RiftFudge,
                                static_cast<double>(t.pictureShiftX), static_cast<double>(t.pictureShiftY),
                                static_cast<double>(t.textShift));
    const std::size_t length = std::min(static_cast<std::size_t>(std::max(n, 0)), std::min(size, sizeof text - 1));
    std::memcpy(out, text, length);
    return length;
}

// The title's first whole picture, as a run's first title draws it, in a game of its own:
// the first run's question shows each way of watching with it.
std::unique_ptr<platform::Page> titlePicture() {
    constexpr int kReads = 32;  // more than the title's lines: one is drawn after each read
    auto g = std::make_unique<Game>();
    platform::Task<> title = screens::showTitle(g->rt, screens::HeadsetKind::other);
    platform::coro::coroutine_handle<> next = title.handle();
    for (int read = 0; read < kReads && !title.done(); ++read) {
        next.resume();
        next = g->rt.keyRead.resume;
    }
    return std::make_unique<platform::Page>(platform::visiblePage(g->rt.screen));
}

bool makeHost(Session& s) {
    for (const HostMaker& maker : kHosts) {
        if (maker.headless == s.options.headless) s.port = maker.make(s);
    }
    if (!s.port) return false;
    const platform::WindowOptions start =
        s.headless ? platform::headlessWindowOptions(headlessOptions(s.options)) : windowOptions(s.options);
    s.core = std::make_unique<platform::HostCore>(s.game->rt, *s.port, start);
    s.core->showTuningWith(&tuningLine, s.game.get());
    if (!s.files.settingsNotice.empty()) s.core->showNotice(s.files.settingsNotice, kSettingsNoticeSeconds);
    // A player's first run in a window asks how they will watch; scripted runs and replays never.
    if (s.io.asksHowToWatch && !s.headless && !s.replaying && s.files.firstRun && !s.files.settingsPath.empty())
        s.core->askHowToWatch(*titlePicture());
    // What the player changes with host keys is written back as it changes (a page may be
    // closed mid-game) and at the end of the run.
    if (!s.headless) {
        s.core->listenForState([](void* context) {
            auto* session = static_cast<Session*>(context);
            saveHostSettings(session->files, *session->core);
        }, &s);
    }
    return true;
}

// The demo to record starts from the table the session starts from.
bool startDemos(Session& s) {
    Game& g = *s.game;
    s.recordingOn = !s.options.recordFile.empty();
    if (s.recordingOn) {
        if (g.scores.load) {
            screens::loadHighScores(g.rt, g.scores);
            g.scores.load = false;
        }
        const platform::Status started =
            platform::startRecording(s.recording, s.options.recordFile, g.rt.clock.startSecondsSinceMidnight,
                                     g.rt.clock.fine, g.scores.highScores, g.rt.random.seed);
        if (!started.ok()) {
            std::fprintf(s.io.err, "zarn3d: %s\n", started.reason().c_str());
            return false;
        }
        if (s.replaying) s.replay.recordTo = &s.recording;
    }
    g.rt.demo = s.replaying ? &s.replay : (s.recordingOn ? &s.recording : nullptr);
    return true;
}

// A run for a leaderboard: recorded in memory from the start (beside a file's recording), and
// the board's link. A run that cannot be played for one plays as without.
void startBoard(Session& s) {
    if (s.options.leaderboard.empty()) return;
    if (s.replaying) {
        std::fprintf(s.io.err, "zarn3d: a replay is not entered on the leaderboard\n");
        return;
    }
    if (!s.io.makeBoard) {
        std::fprintf(s.io.err, "zarn3d: built without a leaderboard client; the run is not entered\n");
        return;
    }
    Game& g = *s.game;
    if (g.scores.load) {
        screens::loadHighScores(g.rt, g.scores);
        g.scores.load = false;
    }
    const platform::Status started =
        platform::startRecordingInMemory(s.boardRecording, kMaxBoardDemoBytes, g.rt.clock.startSecondsSinceMidnight,
                                         g.rt.clock.fine, g.scores.highScores, g.rt.random.seed);
    if (!started.ok()) {
        std::fprintf(s.io.err, "zarn3d: %s; the run is not entered\n", started.reason().c_str());
        return;
    }
    BoardContext context;
    context.options = &s.options;
    context.headless = s.headless != nullptr;
    context.host = s.headless ? nullptr : s.core.get();
    context.recording = &s.boardRecording;
    context.out = s.io.out;
    context.err = s.io.err;
    s.board = s.io.makeBoard(context);
    if (!s.board) {
        platform::finishRecording(s.boardRecording, -1);
        return;
    }
    if (s.recordingOn) s.recording.recordTo = &s.boardRecording;
    else g.rt.demo = &s.boardRecording;
    g.board = s.board.get();
}

// After the run: the replay's verdict, the demo written, the summary, the outputs and the
// settings written back. Returns the exit status.
int report(Session& s) {
    Game& g = *s.game;
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - s.wallStart).count();
    RunEnd end = runEnd(s.program, s.core->end(), s.io);
    if (s.replaying && !s.watch) judgeReplay(s.replay, s.options.replayFile, end, s.io);
    if (s.recordingOn && !platform::finishRecording(s.recording, end.endedByHost ? end.status : -1)) {
        std::fprintf(s.io.err, "zarn3d: %s: the demo could not be written whole\n",
                     platform::shownBytes(s.options.recordFile).c_str());
        if (end.status == status::ok) end.status = status::startFailed;
    }
    if (s.board) {
        s.board->finish();
        platform::finishRecording(s.boardRecording, end.endedByHost ? end.status : -1);
    }
    if (s.replaying || s.recordingOn || s.board) {
        const platform::Demo& recorded = s.recordingOn || !s.board ? s.recording : s.boardRecording;
        const float lastClock = s.replaying ? s.replay.lastClock : recorded.clockValue;
        const bool clockRead = s.replaying ? s.replay.clockSeen : recorded.clockSeen;
        const double seconds = clockRead ? static_cast<double>(lastClock) - g.rt.clock.startSecondsSinceMidnight : 0.0;
        const double fps = s.options.benchmark && wallSeconds > 0.0
                               ? static_cast<double>(g.record.framesDrawn) / wallSeconds
                               : -1.0;
        std::fprintf(s.io.out, "%s\n", runSummary(g, seconds, fps).c_str());
    }
    if (s.headless && !s.headless->finish()) {
        std::fprintf(s.io.err, "zarn3d: %s: the WAV file is incomplete\n",
                     platform::shownBytes(s.options.wavFile).c_str());
    }
    // A picture, text dump or WAV file that could not be written fails the run, as a demo does.
    if (s.headless && s.headless->outputFailed() && end.status == status::ok) end.status = status::startFailed;
    saveAtExit(s.options, s.files, s.headless ? nullptr : s.core.get(), g);
    // The game's coroutines go first, then the host core and its port (the window's sound
    // thread pulls through the core), then the game.
    s.program = platform::Task<>();
    s.game->board = nullptr;
    s.board.reset();
    s.core.reset();
    s.port.reset();
    return end.status;
}

// Any key the player presses.
platform::Task<> waitForAnyKey(platform::Runtime& rt) {
    for (;;) {
        const platform::Key key = co_await platform::readKey(rt, platform::KeyWait::idle);
        if (!key.empty()) co_return;
    }
}

// A watched replay that ran to its end: its score shown, and the window kept until a key.
void endWatch(Session& s) {
    if (s.core->end().byHost) return;  // closed, or a restart asked for
    Game& g = *s.game;
    char text[48];
    std::snprintf(text, sizeof text, "replay ended: score %.0f", static_cast<double>(g.play.scoring.score));
    std::fprintf(s.io.err, "zarn3d: %s\n", text);
    std::fflush(s.io.err);
    s.core->watchWith(nullptr);
    s.core->showNotice(text);
    g.rt.demo = nullptr;
    g.rt.clock.replayReading = -1.0;
    platform::Task<> waiting = waitForAnyKey(g.rt);
    s.core->run(waiting);
}

// The session a host with its own loop is running.
std::unique_ptr<Session> looping;

// The watch on an in-process replay: its frames and wall time, and the games it was to play.
struct ReplayWatch {
    const Game* game = nullptr;
    ReplayBounds bounds;
    std::chrono::steady_clock::time_point deadline;
    bool gamesDone = false;
    const char* over = nullptr;  // the bound passed
};

bool keepReplaying(void* context) {
    auto& w = *static_cast<ReplayWatch*>(context);
    const RunRecord& rec = w.game->record;
    if (w.bounds.stopAfterGames != 0 && rec.gamesPlayed >= w.bounds.stopAfterGames) {
        w.gamesDone = true;
        return false;
    }
    if (rec.framesDrawn > w.bounds.maxFrames) w.over = "frames";
    else if (std::chrono::steady_clock::now() > w.deadline) w.over = "wall time";
    return w.over == nullptr;
}

}  // namespace

platform::Result<ReplayedRun, ReplayFailure> replayDemoText(std::string_view text, const ReplayBounds& bounds) {
    constexpr std::string_view kMagic = "zarn3d-demo ";
    constexpr const char* kLabel = "demo";
    if (!text.starts_with(kMagic)) return ReplayFailure{"not a demo", ReplayRefusal::notADemo};
    Session s;
    s.options.headless = true;
    s.options.maxTime = bounds.maxSeconds;
    if (const platform::Status parsed = platform::parseDemo(text, kLabel, s.replay); !parsed.ok()) {
        // The first line holds only the magic word and the version.
        const bool version = std::string_view(parsed.reason()).starts_with(std::string(kLabel) + ":1:");
        return ReplayFailure{parsed.reason(), version ? ReplayRefusal::unknownVersion : ReplayRefusal::damaged};
    }
    Game& g = *s.game;
    applyOptions(s.options, g, 0.0);
    startFromDemo(g, s.replay, false);

    ReplayWatch watch;
    watch.game = &g;
    watch.bounds = bounds;
    watch.deadline = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(bounds.maxWallSeconds));
    platform::HeadlessOptions h = headlessOptions(s.options);
    h.startTime = s.replay.startTime;
    h.keepRunning = &keepReplaying;
    h.watchContext = &watch;
    h.messages = nullptr;
    s.port = std::make_unique<platform::HeadlessHost>(g.rt, h);
    s.core = std::make_unique<platform::HostCore>(g.rt, *s.port, platform::headlessWindowOptions(h));
    g.rt.demo = &s.replay;
    s.program = runProgram(g);
    s.core->run(s.program);

    const platform::HostEnd hostEnd = s.core->end();
    std::string damage;
    if (!hostEnd.byHost) {
        try {
            s.program.result();
        } catch (const platform::DemoExhausted&) {
            // The demo's end: what it played is what it holds.
        } catch (const std::exception& e) {
            damage = e.what();
        }
    }
    s.program = platform::Task<>();
    s.core.reset();
    s.port.reset();
    if (!damage.empty()) return ReplayFailure{damage, ReplayRefusal::damaged};
    if (hostEnd.byHost && !watch.gamesDone) {
        const std::string over = watch.over ? watch.over : "virtual time";
        return ReplayFailure{"the replay passed its bound of " + over, ReplayRefusal::overBounds};
    }
    ReplayedRun run;
    run.gamesPlayed = g.record.gamesPlayed;
    run.frames = g.record.framesDrawn;
    const std::uint64_t listed = std::min<std::uint64_t>(g.record.gamesPlayed, RunRecord::kMaxGames);
    for (std::uint64_t i = 0; i < listed; ++i) {
        const RunRecord::Result& r = g.record.results[i];
        run.games.push_back({r.score, r.kills, r.seconds, r.seed});
    }
    return run;
}

namespace {
// runOnce's status when the watcher asked to watch again from the start.
constexpr int kRestartWatch = -2;
int runOnce(const Options& options, RunFiles& files, SessionIo& io);
}  // namespace

int runSession(const Options& options, RunFiles& files, SessionIo& io) {
    for (;;) {
        const int result = runOnce(options, files, io);
        if (result != kRestartWatch) return result;
    }
}

namespace {

int runOnce(const Options& options, RunFiles& files, SessionIo& io) {
    auto s = std::make_unique<Session>();
    s->options = options;
    s->files = files;
    s->files.writer = &s->writer;
    s->io = io;
    int status = status::ok;
    if (!readInputs(*s, status)) return status;

    Game& g = *s->game;
    applyOptions(options, g, io.wallClockStart);
    loadKeptTuning(options, files, g);
    if (s->replaying) startFromDemo(g, s->replay, options.scoresGiven);

    if (!makeHost(*s)) return status::startFailed;
    if (!startDemos(*s)) return status::startFailed;
    startBoard(*s);
    if (!options.watch.empty()) {
        s->watch = std::make_unique<platform::ReplayWatch>(s->watchSeconds);
        s->core->watchWith(s->watch.get());
    }

    s->wallStart = std::chrono::steady_clock::now();
    s->program = runProgram(g);
    if (!s->port->ownLoop()) {
        s->core->run(s->program);
        if (s->watch) endWatch(*s);
        const int result = report(*s);
        if (s->watch && s->watch->restartAsked()) return kRestartWatch;
        files = s->files;
        files.writer = nullptr;  // the session's, gone with it
        return result;
    }
    // The page steps the game from its own loop and tells when it has ended.
    looping = std::move(s);
    looping->port->startLoop(*looping->core, looping->program, [] {
        const int result = report(*looping);
        const auto ended = looping->io.ended;
        looping.reset();
        if (ended) ended(result);
    });
    return kStillRunning;
}

}  // namespace

}  // namespace app
