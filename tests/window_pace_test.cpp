// The window host in a real X server (a private Xvfb): a waiting screen keeps changing its
// picture with no input at all, at the calm rate by default and at every pass without it.
#ifdef ZARN3D_HAVE_SDL

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "app/game.hpp"
#include "host/host_core.hpp"
#include "ports/sdl/host_sdl.hpp"
#include "machine/runtime.hpp"
#include "machine/task.hpp"
#include "screens/screens.hpp"
#include "support/sdl_events.hpp"

extern char** environ;

// SDL's X11 driver opens the session bus through libdbus, which keeps what it allocated until
// the process ends: not this program's leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// An X server of its own on a display number it picks itself (-displayfd), so that suites
// running at once never meet; DISPLAY names it for this process while it runs.
class PrivateXServer {
public:
    PrivateXServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                              nullptr};
        if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        close(fds[1]);
        char number[16] = {};
        std::size_t got = 0;
        while (pid_ > 0 && got < sizeof number - 1) {
            const ssize_t n = read(fds[0], number + got, 1);
            if (n <= 0 || number[got] == '\n') break;
            ++got;
        }
        close(fds[0]);
        if (got == 0) return;
        display_ = ":" + std::string(number, got);
        setenv("DISPLAY", display_.c_str(), 1);
    }
    ~PrivateXServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    bool running() const { return !display_.empty(); }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The window host with every picture it is handed counted, when it differs from the one before.
class CountingPort final : public platform::HostPort {
public:
    explicit CountingPort(platform::HostPort& inner) : inner_(inner) {}
    int newPictures = 0;

    std::int64_t ticks() override { return inner_.ticks(); }
    double secondsPerTick() const override { return inner_.secondsPerTick(); }
    bool realTime() const override { return inner_.realTime(); }
    void pump(platform::HostCore& core) override { inner_.pump(core); }
    void rest(double seconds) override { inner_.rest(seconds); }
    void sleep(double seconds) override { inner_.sleep(seconds); }
    bool presenting() const override { return inner_.presenting(); }
    double refreshInterval() const override { return inner_.refreshInterval(); }
    void present(const platform::Page& page, platform::ViewMode view, bool paused, bool whole) override {
        if (!last_ || last_->pixels != page.pixels) ++newPictures;
        if (!last_) last_ = std::make_unique<platform::Page>();
        *last_ = page;
        inner_.present(page, view, paused, whole);
    }
    void feedAudio(platform::HostCore& core, double played) override { inner_.feedAudio(core, played); }
    void lockAudio() override { inner_.lockAudio(); }
    void unlockAudio() override { inner_.unlockAudio(); }
    void attach(platform::HostCore& core) override { inner_.attach(core); }
    void detach() override { inner_.detach(); }

private:
    platform::HostPort& inner_;
    std::unique_ptr<platform::Page> last_;
};

// The title for `seconds` with no input in a real window: how many new pictures it showed.
int titlePicturesWithoutInput(bool calmFlashing, double seconds) {
    platform::WindowOptions options;
    options.calmFlashing = calmFlashing;
    options.mute = true;
    auto game = std::make_unique<app::Game>();
    std::unique_ptr<platform::HostPort> window = platform::makeSdlHost(options);
    if (window == nullptr) return -1;
    CountingPort port(*window);
    int pictures = 0;
    {
        platform::HostCore core(game->rt, port, options);
        platform::Task<> title = screens::showTitle(game->rt, screens::HeadsetKind::other);
        // The window is closed from outside after the span, as a player would close it.
        std::thread closer([seconds] {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            testing_support::postSyntheticKeyPress("close", "");
        });
        const platform::HostEnd end = core.run(title);
        closer.join();
        EXPECT_TRUE(end.byHost) << "the title ended without input";
        pictures = port.newPictures;
    }
    return pictures;
}

// Calm: about three new pictures a second; without it every pass shows (far more than the
// calm allows). Each case a process of its own, with its own X server.
struct Pace {
    const char* name;
    bool calm;
    int least;  // new pictures in 4 s
    int most;
};

class WindowPace : public ::testing::TestWithParam<Pace> {
protected:
    void SetUp() override {
        if (!server_.running()) GTEST_SKIP() << "Xvfb did not start";
        unsetenv("SDL_VIDEODRIVER");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    PrivateXServer server_;
};

TEST_P(WindowPace, TheTitleKeepsItsLifeWithNoInput) {
    const Pace& c = GetParam();
    const int pictures = titlePicturesWithoutInput(c.calm, 4.0);
    ASSERT_GE(pictures, 0) << "no window";
    EXPECT_GE(pictures, c.least);
    EXPECT_LE(pictures, c.most);
}

INSTANTIATE_TEST_SUITE_P(Calm, WindowPace,
                         ::testing::Values(Pace{"calm", true, 6, 16}, Pace{"everyPass", false, 30, 1 << 30}),
                         [](const ::testing::TestParamInfo<Pace>& p) { return std::string(p.param.name); });

}  // namespace

#endif
