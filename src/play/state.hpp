// The play state: player, enemy slots, score, lives and difficulty, play toggles and the
// play clocks, gathered in PlayState.
#pragma once

#include <cstdint>

namespace play {

// The cell every game and every life starts on.
constexpr float kStartX = 3.0f;
constexpr float kStartY = 2.0f;
constexpr float kStartZ = 1.0f;

struct Player {
    float x = kStartX;
    float y = kStartY;
    float z = kStartZ;
};

struct EnemySlot {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool active = false;
};

constexpr int kMaxEnemies = 10;

struct Enemies {
    float maxEnemies = 10.0f;
    EnemySlot slots[kMaxEnemies + 1]{};  // slots 1..10; slot 0 unused
};

// A game's start: the kill value and its base, and the lives.
constexpr std::int16_t kStartKillValue = 100;
constexpr float kStartBaseKillValue = 100.0f;
constexpr std::int16_t kStartLives = 3;
// The dying period counts up to this; at it the player comes back, or the game ends.
constexpr float kDeathCountdownEnd = 5.0f;

struct Scoring {
    float score = 0.0f;
    float Kills = 0.0f;
    std::int16_t killValue = kStartKillValue;
    float baseKillValue = kStartBaseKillValue;
};

struct Lives {
    std::int16_t lives = 3;
    float deathCountdown = 0.0f;
    std::int16_t deathPhase = 0;
    float spawnNoticeCount = 0.0f;
    float extraLifeNoticeCount = 0.0f;
    float fasterNoticeCount = 0.0f;
};

// The difficulty a game starts with (enemyUpdateTime: the run).
constexpr float kStartSpawnP = 0.98f;
constexpr float kStartMoveP = 0.08f;
constexpr float kStartEnemyUpdateTime = 0.08f;

struct Difficulty {
    float SpawnP = kStartSpawnP;
    float MoveP = kStartMoveP;
    float enemyUpdateTime = kStartEnemyUpdateTime;  // run-wide: set at start-up, not reset per game
};

struct Toggles {
    bool debugOverlayOn = false;
    bool showFpsAtEnd = false;
};
// The end screens show the frame rate when either display switch is on.
inline bool showsFrameRate(const Toggles& t) { return t.showFpsAtEnd || t.debugOverlayOn; }

// How long a shot's trail and flash last, seconds.
constexpr float kShotTrailTime = 0.15f;

// The clock readings play is paced by (seconds since midnight) and the two flags each
// frame derives from them.
struct Timers {
    float enemyStepClock = 0.0f;     // the frame's second reading
    float lastEnemyStepTime = 0.0f;
    float lastShotTime = 0.0f;
    bool trailExpired = false;  // the last shot's trail and flash are over
    bool enemyStepRan = false;  // the enemy step ran at the end of the last frame
    float shotTrailTime = kShotTrailTime;  // run-wide
};

// The game over tells a death from a quit by where the dying period stands.
constexpr bool diedAtEnd(const Lives& l) { return l.deathCountdown == kDeathCountdownEnd; }
// The last life has run out: the game ends at the end of its frame.
constexpr bool outOfLives(const Lives& l) { return l.lives == 0 && diedAtEnd(l); }

struct PlayState {
    Player player;
    Enemies enemies;
    Scoring scoring;
    Lives lives;
    Difficulty difficulty;
    Toggles toggles;
    Timers timers;
};

}  // namespace play
