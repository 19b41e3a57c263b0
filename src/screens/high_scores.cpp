// The high-score table and its file.
#include "app/game.hpp"
#include "screens/screens.hpp"

namespace screens {
void loadHighScores(app::Game&) {}
bool scoreQualifies(const app::Game&) { return false; }
void runNewHighScore(app::Game&) {}
void drawHighScoreTable(app::Game&) {}
bool saveHighScores(app::Game&) { return true; }
}  // namespace screens
