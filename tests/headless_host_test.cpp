// The headless host: virtual clock, script events, pictures, text dumps, WAV, limits.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ports/headless/host_headless.hpp"
#include "host/png.hpp"
#include "machine/runtime.hpp"
#include "machine/clock.hpp"
#include "machine/keys.hpp"
#include "machine/text.hpp"
#include "png_reader.hpp"
#include "support/host_turns.hpp"

namespace {

namespace fs = std::filesystem;
using platform::Key;

class HeadlessHost : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("zarn3d_headless_") + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // An event; a file name goes to the options' list of names.
    platform::ScriptEvent event(double t, platform::ScriptAction a, Key k = {}, std::string file = {}) {
        platform::ScriptEvent e;
        e.time = t;
        e.action = a;
        e.key = k;
        if (!file.empty()) {
            e.file = static_cast<std::uint32_t>(files.size());
            files.push_back(std::move(file));
        }
        return e;
    }
    std::vector<std::string> files;

    std::unique_ptr<platform::Runtime> rt = std::make_unique<platform::Runtime>();
    fs::path dir;
};

// A headless host stepped by its host core, one key read at a time.
struct Headless {
    Headless(platform::Runtime& rt, const platform::HeadlessOptions& o)
        : host(rt, o), turns(rt, host, platform::headlessWindowOptions(o)) {}
    platform::HeadlessHost host;
    testing_support::HostTurns turns;
    platform::HostCore& core() { return turns.core; }
};

// The queue's progress as plain values, to compare two runs.
struct MusicQueueView {
    std::size_t head, count;
    std::int64_t headSamples, headDone;
    double playedOfHead, queuedSeconds, queuedOpeningSeconds, sampleCarry;
    bool operator==(const MusicQueueView&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const MusicQueueView& v) {
        return os << "head " << v.head << " count " << v.count << " samples " << v.headSamples << " done "
                  << v.headDone << " queued " << v.queuedSeconds;
    }
};
MusicQueueView view(const platform::MusicQueue& q) {
    return {q.head,         q.count,         q.headSamples,         q.headDone,
            q.playedOfHead, q.queuedSeconds, q.queuedOpeningSeconds, q.sampleCarry};
}

TEST_F(HeadlessHost, ClockAdvancesOneStepPerReadAndKeysArriveOnTime) {
    platform::HeadlessOptions o;
    o.startTime = 1000.0;
    o.step = 0.1;
    o.events = {event(0.3, platform::ScriptAction::key, Key::ch('a')),
                event(0.3, platform::ScriptAction::key, Key::ch('b')),
                event(0.55, platform::ScriptAction::key, Key::extended(platform::scan::up))};
    Headless h(*rt, o);
    EXPECT_EQ(rt->clock.startSecondsSinceMidnight, 1000.0);
    const Key expected[] = {{}, {}, Key::ch('a'), Key::ch('b'), {}, Key::extended(platform::scan::up), {}};
    for (const Key& k : expected) {
        Key got = Key::ch('?');
        ASSERT_TRUE(h.turns.read(&got));
        EXPECT_EQ(got, k) << h.core().elapsed();
    }
    EXPECT_DOUBLE_EQ(h.core().elapsed(), 0.7);
    rt->clock.fine = true;
    EXPECT_FLOAT_EQ(platform::readClock(*rt), 1000.7f);
}

TEST_F(HeadlessHost, ShotAndTextSaveTheVisiblePage) {
    rt->screen.visiblePage = 1;
    platform::Page& shown = rt->screen.pages[1];
    shown.pixels[0] = 14;
    shown.pixels[static_cast<std::size_t>(349 * 640 + 639)] = 9;
    shown.pixels[640 + 3] = 200;  // out of range: saved as 15
    shown.chars[0] = 'H';
    shown.chars[1] = 'i';
    rt->screen.pages[0].pixels[1] = 4;  // the hidden page must not show
    const std::string pic = (dir / "p.png").string();
    const std::string txt = (dir / "p.txt").string();
    platform::HeadlessOptions o;
    o.events = {event(0.0, platform::ScriptAction::shot, {}, pic), event(0.0, platform::ScriptAction::text, {}, txt)};
    o.files = files;
    Headless h(*rt, o);
    ASSERT_TRUE(h.turns.read());

    testpng::Decoded d;
    ASSERT_TRUE(testpng::decode(pic, d));
    ASSERT_EQ(d.width, platform::kScreenWidth);
    ASSERT_EQ(d.height, platform::kScreenHeight);
    EXPECT_EQ(d.rgb[0], 0xFFFF55u);
    EXPECT_EQ(d.rgb[1], 0x000000u);
    EXPECT_EQ(d.rgb[640 + 3], 0xFFFFFFu);
    EXPECT_EQ(d.rgb[349 * 640 + 639], 0x5555FFu);

    std::ifstream in(txt, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, platform::pageText(shown));
}

TEST_F(HeadlessHost, QuitAndTimeLimitEndTheRunWithTheirStatus) {
    platform::HeadlessOptions o;
    o.step = 0.5;
    o.events = {event(1.0, platform::ScriptAction::quit)};
    Headless quitting(*rt, o);
    EXPECT_TRUE(quitting.turns.read(nullptr, platform::KeyWait::idle));
    EXPECT_FALSE(quitting.turns.read(nullptr, platform::KeyWait::idle)) << "no quit";
    EXPECT_TRUE(quitting.core().end().byHost);
    EXPECT_EQ(quitting.core().end().status, 0);
    EXPECT_FALSE(quitting.turns.read()) << "a run the host ended stays ended";

    platform::HeadlessOptions l;
    l.step = 0.5;
    l.maxTime = 1.0;
    auto rt2 = std::make_unique<platform::Runtime>();
    Headless limited(*rt2, l);
    EXPECT_TRUE(limited.turns.read());
    EXPECT_FALSE(limited.turns.read()) << "no limit";
    EXPECT_TRUE(limited.core().end().byHost);
    EXPECT_EQ(limited.core().end().status, 3);
    EXPECT_DOUBLE_EQ(limited.core().elapsed(), 1.0);
}

// Without a WAV no samples are made, yet the queue drains read for read as it does while
// a WAV is written: the cues' timing does not depend on whether the music is recorded.
TEST_F(HeadlessHost, QueueDrainsTheSameWithoutTheWav) {
    struct Run {
        std::unique_ptr<platform::Runtime> rt = std::make_unique<platform::Runtime>();
        std::unique_ptr<Headless> h;
    };
    Run recorded, unheard;
    platform::HeadlessOptions o;
    o.step = 0.0137;  // reads that end between samples
    o.maxTime = 100.0;
    recorded.h = std::make_unique<Headless>(*recorded.rt, [&] {
        platform::HeadlessOptions w = o;
        w.wavPath = (dir / "q.wav").string();
        w.mute = true;  // a muted WAV is still written, so its samples are made
        return w;
    }());
    unheard.h = std::make_unique<Headless>(*unheard.rt, o);
    platform::HeadlessHost& recordedHost = recorded.h->host;
    platform::HeadlessHost& unheardHost = unheard.h->host;
    const platform::Status recordedStart = recordedHost.start();
    ASSERT_TRUE(recordedStart.ok()) << recordedStart.reason();
    const platform::Status unheardStart = unheardHost.start();
    ASSERT_TRUE(unheardStart.ok()) << unheardStart.reason();

    const char* cues[] = {"mb o5 l64 t240 c<gc<gc<gc", "mb o2 l64 t150 c<c<cl32c", "mb o1l16t150 c<c>gp16 c<c>gl4c"};
    bool drained = false;
    for (int read = 0; read < 400; ++read) {
        if (read % 37 == 0) {
            const auto voice = read % 2 == 0 ? platform::Voice::effect : platform::Voice::music;
            platform::playMusic(*recorded.rt, cues[read % 3], voice);
            platform::playMusic(*unheard.rt, cues[read % 3], voice);
        }
        if (read == 150) {
            platform::clearQueue(recorded.rt->music);
            platform::clearQueue(unheard.rt->music);
        }
        ASSERT_TRUE(recorded.h->turns.read());
        ASSERT_TRUE(unheard.h->turns.read());
        const MusicQueueView a = view(recorded.rt->music);
        const MusicQueueView b = view(unheard.rt->music);
        ASSERT_EQ(a, b) << "read " << read;
        ASSERT_EQ(recordedHost.framesRendered(), unheardHost.framesRendered());
        drained = drained || (read % 37 > 30 && a.count == 0);
    }
    EXPECT_TRUE(drained);  // the cues ended in between, not only piled up
    EXPECT_TRUE(recordedHost.finish());
    EXPECT_EQ(fs::file_size(dir / "q.wav"), 44u + 2u * recordedHost.framesRendered());
}

TEST_F(HeadlessHost, MusicIsRenderedOnVirtualTimeIntoTheWav) {
    const std::string wav = (dir / "m.wav").string();
    platform::HeadlessOptions o;
    o.step = 0.25;
    o.wavPath = wav;
    {
        Headless h(*rt, o);
        const platform::Status started = h.host.start();
        ASSERT_TRUE(started.ok()) << started.reason();
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(h.turns.read());
        EXPECT_EQ(h.host.framesRendered(), 48000u);
        EXPECT_TRUE(h.host.finish());
    }
    // A 44-byte header and one second of 16-bit mono samples.
    EXPECT_EQ(fs::file_size(wav), 44u + 2u * 48000u);

    platform::HeadlessOptions bad;
    bad.wavPath = (dir / "no-dir" / "m.wav").string();
    platform::HeadlessHost host(*rt, bad);
    const platform::Status started = host.start();
    EXPECT_FALSE(started.ok());
    EXPECT_NE(started.reason().find("m.wav"), std::string::npos);
}

}  // namespace

namespace {

// `pause` stops the game's clock and the music; the script's time goes on within the
// read that paused, so a later `pause` resumes; a key typed while paused resumes and
// is dropped; the time limit counts the script's time.
TEST_F(HeadlessHost, PauseStopsTheGamesClockWhileTheScriptGoesOn) {
    using platform::ScriptAction;
    platform::HeadlessOptions o;
    o.events = {event(0.010, ScriptAction::pause), event(1.010, ScriptAction::pause),
                event(1.020, ScriptAction::pause), event(1.500, ScriptAction::key, Key::ch('x')),
                event(1.600, ScriptAction::key, Key::ch('y'))};
    o.maxTime = 10.0;
    Headless h(*rt, o);
    platform::HostCore& core = h.core();
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(h.turns.read());
    EXPECT_FALSE(core.paused());
    ASSERT_TRUE(h.turns.read());  // pauses at 0.010 and comes back at 1.010, resumed
    EXPECT_FALSE(core.paused());
    EXPECT_EQ(h.host.reads(), 1010u);
    EXPECT_NEAR(core.elapsed(), 0.010, 1e-12);
    EXPECT_EQ(h.host.framesRendered(), 480u);  // the music's 10 ms, nothing of the pause
    ASSERT_TRUE(h.turns.read());
    EXPECT_NEAR(core.elapsed(), 0.011, 1e-12);

    // Paused at 1.020 again; the key at 1.500 resumes and goes no further, 'y' arrives.
    std::vector<Key> got;
    for (int i = 0; i < 9; ++i) {
        Key k;
        ASSERT_TRUE(h.turns.read(&k));
        if (!k.empty()) got.push_back(k);
    }
    EXPECT_EQ(h.host.reads(), 1500u);
    EXPECT_NEAR(core.elapsed(), 0.020, 1e-12);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(rt->keys.count, 0u);
    for (int i = 0; i < 100; ++i) {
        Key k;
        ASSERT_TRUE(h.turns.read(&k));
        if (!k.empty()) got.push_back(k);
    }
    EXPECT_NEAR(core.elapsed(), 0.120, 1e-12);
    EXPECT_EQ(got, std::vector<Key>{Key::ch('y')});
    EXPECT_EQ(h.host.framesRendered(), 5760u);  // 0.120 s at 48 kHz

    // A pause that never ends meets the time limit of the script's time.
    platform::HeadlessOptions endless;
    endless.events = {event(0.005, ScriptAction::pause)};
    endless.maxTime = 2.0;
    auto stuckRt = std::make_unique<platform::Runtime>();
    Headless stuck(*stuckRt, endless);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(stuck.turns.read());
    EXPECT_FALSE(stuck.turns.read()) << "no time limit";
    EXPECT_EQ(stuck.core().end().status, 3);
    EXPECT_TRUE(stuck.core().paused());
    EXPECT_EQ(stuck.host.reads(), 2000u);
}

}  // namespace
