// The play state: player, enemy slots, score, lives and difficulty, play toggles.
#pragma once

#include <cstdint>

namespace play {

// The cell every game and every life starts on.
constexpr float kStartX = 3.0f;
constexpr float kStartY = 2.0f;
constexpr float kStartZ = 1.0f;

struct Player {
    float playerX = kStartX;
    float playerY = kStartY;
    float playerZ = kStartZ;
};

struct EnemySlot {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::int16_t active = 0;
};

constexpr int kMaxEnemies = 10;

struct Enemies {
    float maxEnemies = 10.0f;
    EnemySlot slots[kMaxEnemies + 1]{};  // slots 1..10; slot 0 unused
};

struct Scoring {
    float score = 0.0f;
    float Kills = 0.0f;
    std::int16_t killValue = 100;
    float baseKillValue = 100.0f;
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
    float debugOverlayOn = 0.0f;
    float showFpsAtEnd = 0.0f;
};

}  // namespace play
