// Sound in step with play, heard through the headless host's WAV: rapid fire, a shot
// during the opening jingle, a long session of kills and deaths, and the loudest volume.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/music.hpp"
#include "run_binary.hpp"

namespace {

using testing_support::RunDir;

// Menu: Other, its notes, then the title: the game (and its jingle) starts at 0.9 s.
const std::string kStartGame = "0.3 3\n0.6 space\n0.9 space\n";
constexpr double kShotCueSeconds = 0.171875;  // 11 notes of 1/64 at tempo 240
constexpr int kAudible = 100;                 // of 32767: louder than this is sound

struct Wav {
    std::vector<std::int16_t> samples;
    int rate = 0;
};

Wav readWav(const std::string& bytes) {
    Wav w;
    if (bytes.size() < 44) return w;
    auto u32 = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 3])) << 24;
    };
    w.rate = static_cast<int>(u32(24));
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        w.samples.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                      static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return w;
}

// Seconds from the start to the last audible sample; -1 when all is silent.
double soundEnds(const Wav& w) {
    for (std::size_t i = w.samples.size(); i-- > 0;) {
        if (std::abs(w.samples[i]) > kAudible) return static_cast<double>(i) / w.rate;
    }
    return -1.0;
}

// Runs the program headless on a script and returns its WAV.
Wav play(const RunDir& dir, const std::string& script, const std::string& extra = "") {
    dir.write("play.keys", script);
    const auto r = dir.run("--headless --seed 1 --keys play.keys --wav play.wav " + extra);
    EXPECT_EQ(r.status, 0) << r.err;
    const Wav w = readWav(dir.read("play.wav"));
    EXPECT_EQ(w.rate, platform::kSampleRate);
    return w;
}

// Twenty shots a second for one second, long after the jingle: the sound stops at most
// the longest allowed wait plus one shot's own length after the last shot.
std::string rapidFire() {
    std::string s = kStartGame;
    for (int i = 0; i < 20; ++i) s += std::to_string(5.0 + 0.05 * i) + " space\n";
    return s + "9.0 quit\n";
}
constexpr double kLastShot = 5.95;

TEST(SoundInStep, RapidFireEndsSoonAfterTheLastShot) {
    RunDir dir;
    const double end = soundEnds(play(dir, rapidFire()));
    EXPECT_GT(end, kLastShot) << "the last shots are heard";
    EXPECT_LE(end, kLastShot + platform::kMaxCueDelaySeconds + kShotCueSeconds + 0.01);
}

// A shot during the opening jingle waits for it and is heard right after it.
TEST(SoundInStep, AShotDuringTheJingleFollowsIt) {
    RunDir dir;
    const double jingleOnly = soundEnds(play(dir, kStartGame + "5.0 quit\n"));
    const double withShot = soundEnds(play(dir, kStartGame + "1.2 space\n5.0 quit\n"));
    ASSERT_GT(jingleOnly, 1.5) << "the jingle outlasts the shot's time";
    // The jingle's last quarter note is silent for its last eighth (0.05 s), then the shot
    // sounds (less its own last note's silent eighth).
    EXPECT_NEAR(withShot - jingleOnly, 0.05 + kShotCueSeconds - 0.002, 0.005);
}

// A long session that kills fast and dies often: fire twenty times a second for 73 s,
// moving across and up and down, and now and then onto the back plane, where the enemies
// come in (Space also ends every death's pause and starts every next game at once); then Esc
// ends the game in play, after which nothing on the game-over page makes a sound. Each
// death queues the pause's jingle and each game its opening one; none of them, and no effect
// behind them, may keep the sound going long after that last key.
TEST(SoundInStep, ALongSessionOfKillsAndDeathsEndsSoonAfterTheLastKey) {
    constexpr double kLastKey = 74.0;
    std::string s = kStartGame;
    const char* moves[] = {"left", "right", "right", "left", "up", "down"};
    int step = 0;
    for (double t = 1.0; t < kLastKey - 0.5; t += 0.05, ++step) {
        s += std::to_string(t) + " space\n";
        if (step % 11 == 3) s += std::to_string(t + 0.02) + " " + moves[(step / 11) % 6] + "\n";
        if (step % 40 == 5) {
            for (int i = 0; i < 7; ++i) s += std::to_string(t + 0.025 + 0.001 * i) + " a\n";
        }
    }
    s += std::to_string(kLastKey) + " esc\n" + std::to_string(kLastKey + 1.0) + " text over.txt\n";
    s += std::to_string(kLastKey + 10.0) + " quit\n";
    RunDir dir;
    const Wav w = play(dir, s, "--record long.demo");
    ASSERT_NE(dir.read("over.txt").find("YOU QUIT"), std::string::npos) << "the last key ended a game in play";
    // The session was one of kills and deaths: many short games.
    const auto replay = dir.run("--headless --replay long.demo");
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_NE(replay.out.find("games=10 "), std::string::npos) << replay.out;
    const double end = soundEnds(w);
    EXPECT_GT(end, kLastKey - 1.0) << "the session sounds to its end";
    EXPECT_LE(end, kLastKey + 3.0);
}

// A pause, the help or the options menu over the opening jingle leaves the WAV as the
// straight run's: the paused run's later keys come as much later as it stood still, and its
// WAV holds not one sample more or less, nor one out of place.
TEST(SoundInStep, APausedWavEqualsTheStraightOne) {
    RunDir dir;
    const std::string after = "1.4 space\n1.6 left\n1.8 space\n";
    const auto shifted = [](double by) {
        char s[128];
        std::snprintf(s, sizeof s, "%.3f space\n%.3f left\n%.3f space\n%.3f quit\n", 1.4 + by, 1.6 + by,
                      1.8 + by, 3.0 + by);
        return std::string(s);
    };
    const Wav straight = play(dir, kStartGame + after + "3.0 quit\n");
    ASSERT_GT(soundEnds(straight), 1.0) << "the jingle plays under the pause";
    for (const char* event : {"pause", "help", "options"}) {
        SCOPED_TRACE(event);
        const std::string paused = kStartGame + "1.1 " + event + "\n1.35 " + event + "\n" + shifted(0.25);
        const Wav w = play(dir, paused);
        ASSERT_EQ(w.samples.size(), straight.samples.size());
        EXPECT_TRUE(w.samples == straight.samples);
    }
}

// Full volume peaks below full scale, yet stays much louder than the default.
TEST(SoundInStep, FullVolumeNeverClips) {
    RunDir dir;
    for (const int volume : {35, 100}) {
        SCOPED_TRACE(volume);
        const Wav w = play(dir, rapidFire(), "--volume " + std::to_string(volume));
        int peak = 0;
        for (std::int16_t v : w.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_LT(peak, 32767);
        if (volume == 35) {
            EXPECT_LT(peak, platform::kLimiterKnee * 32767.0f);  // untouched by the limiter
        } else {
            EXPECT_GT(peak, 0.9 * 32767.0);
        }
    }
}

}  // namespace
