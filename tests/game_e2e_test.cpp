// Whole games of the built program, run headless from key scripts: the stereo picture of a
// game, a game played to a death, and a session with the high-score table and its file.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run_binary.hpp"
#include "board/lattice.hpp"
#include "camera/stereo.hpp"

namespace {

using testing_support::Outcome;
using testing_support::RunDir;

// Every run uses the same seed: the game reseeds with it at each set-up, so a script
// replays the same enemies every time.
constexpr const char* kSeed = "7";

// --- key scripts ----------------------------------------------------------------------

// Builds a key script; times are whole milliseconds of virtual time, one key read each.
class Script {
public:
    Script& at(int ms, const std::string& action) {
        events_.push_back({ms, action});
        return *this;
    }
    // The action every stepMs in [fromMs, toMs); a step of 1 is one key per frame.
    Script& every(int fromMs, int toMs, int stepMs, const std::string& action) {
        for (int t = fromMs; t < toMs; t += stepMs) at(t, action);
        return *this;
    }
    // Text dumps dNNNNN.txt (the time in ms) every stepMs in [fromMs, toMs); returns their names in time order.
    std::vector<std::string> dumps(int fromMs, int toMs, int stepMs) {
        std::vector<std::string> names;
        for (int t = fromMs; t < toMs; t += stepMs) {
            char name[32];
            std::snprintf(name, sizeof name, "d%05d.txt", t);
            names.emplace_back(name);
            at(t, "text " + names.back());
        }
        return names;
    }
    // Menu "Other", then past the title; the first game starts at about 0.5 s.
    Script& startGame() { return at(100, "3").at(200, "space").at(500, "space"); }

    std::string text() const {
        std::vector<Event> sorted = events_;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) { return a.ms < b.ms; });
        std::string s;
        char time[32];
        for (const Event& e : sorted) {
            std::snprintf(time, sizeof time, "%d.%03d ", e.ms / 1000, e.ms % 1000);
            s += time + e.action + "\n";
        }
        return s;
    }

private:
    struct Event {
        int ms;
        std::string action;
    };
    std::vector<Event> events_;
};

// Writes the script and runs a headless game on it with the score file in the run's directory.
Outcome play(const RunDir& dir, const Script& script, const std::string& maxTime = "30") {
    dir.write("game.keys", script.text());
    return dir.run("--headless --keys game.keys --seed " + std::string(kSeed) + " --max-time " + maxTime +
                   " --scores '" + (dir / "ZARN3D.HI").string() + "'");
}

// --- text dumps ------------------------------------------------------------------------

// The 25 rows of a `text` dump; row r (from 1) as its UTF-8 bytes.
struct TextPage {
    std::vector<std::string> rows;
    bool loaded() const { return rows.size() == 25; }
    const std::string& row(int r) const { return rows.at(static_cast<std::size_t>(r - 1)); }
    bool contains(const std::string& text) const {
        return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(text) != std::string::npos; });
    }
    // Text at a 1-based column; for rows with nothing but ASCII before it.
    bool at(int r, int column, const std::string& text) const {
        if (!loaded() || column < 1) return false;
        const std::string& line = row(r);
        return line.size() >= static_cast<std::size_t>(column - 1) + text.size() &&
               line.compare(static_cast<std::size_t>(column - 1), text.size(), text) == 0;
    }
};

TextPage readText(const RunDir& dir, const std::string& name) {
    TextPage page;
    std::istringstream in(dir.read(name));
    for (std::string line; std::getline(in, line);) page.rows.push_back(line);
    return page;
}

// The text columns of the Other preset, as every stereo line of play and after play uses them.
const camera::Stereo& otherPreset() {
    static const camera::Stereo s = [] {
        camera::Stereo st;
        camera::applyStereoPresets(st, camera::ScreenConstants{}, camera::HeadsetKind::other);
        return st;
    }();
    return s;
}

// A stereo line: the text at leftTextColumn + k and at rightTextColumn + k of its row.
bool stereoText(const TextPage& page, int row, int k, const std::string& text) {
    return page.at(row, camera::leftColumn(otherPreset(), k), text) &&
           page.at(row, camera::rightColumn(otherPreset(), k), text);
}

// The number after a label at both copies of a stereo line, when both agree.
std::optional<long> stereoNumber(const TextPage& page, int row, int k, const std::string& label) {
    if (!stereoText(page, row, k, label)) return std::nullopt;
    const auto numberAt = [&](int column) {
        const std::string rest = page.row(row).substr(static_cast<std::size_t>(column - 1) + label.size());
        char* end = nullptr;
        const long v = std::strtol(rest.c_str(), &end, 10);
        return end == rest.c_str() ? std::optional<long>() : std::optional<long>(v);
    };
    const auto left = numberAt(camera::leftColumn(otherPreset(), k));
    const auto right = numberAt(camera::rightColumn(otherPreset(), k));
    if (!left || left != right) return std::nullopt;
    return left;
}

std::optional<long> playScore(const TextPage& p) { return stereoNumber(p, 20, -6, "Player 1"); }
std::optional<long> playLives(const TextPage& p) { return stereoNumber(p, 21, -3, "Lives"); }

// Whether `score` is what `kills` kills can earn (any kills when kills < 0): a sum of shot
// totals, each further kill of one shot worth 2.5 times the one before.
bool earnable(long score, long kills = -1) {
    static const long kShotTotal[] = {0, 100, 350, 975, 2537, 6442, 16204, 40609};
    if (score < 0) return false;
    const long maxKills = kills < 0 ? score / 100 : kills;
    // reach[k][s]: s points with k kills.
    std::vector<std::vector<char>> reach(static_cast<std::size_t>(maxKills + 1),
                                         std::vector<char>(static_cast<std::size_t>(score + 1), 0));
    const auto at = [&reach](long k, long s) -> char& {
        return reach[static_cast<std::size_t>(k)][static_cast<std::size_t>(s)];
    };
    at(0, 0) = 1;
    for (long k = 1; k <= maxKills; ++k)
        for (long s = 0; s <= score; ++s)
            for (long n = 1; n <= 7 && n <= k; ++n)
                if (s >= kShotTotal[n] && at(k - n, s - kShotTotal[n])) at(k, s) = 1;
    if (kills >= 0) return at(kills, score) != 0;
    for (long k = 0; k <= maxKills; ++k)
        if (at(k, score)) return true;
    return false;
}

// --- pictures --------------------------------------------------------------------------

constexpr std::uint32_t kBlue = 0x0000AA, kCyan = 0x00AAAA, kRed = 0xAA0000, kLightCyan = 0x55FFFF,
                        kYellow = 0xFFFF55, kWhite = 0xFFFFFF;
// The 16 colours a page is saved in, to name the depth colours of the lattice.
constexpr std::uint32_t kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFF000000;  // no colour
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
        return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
};

std::optional<Picture> readPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    Picture p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return p;
}

enum class Half { left, right };

// Where the game draws each lattice point with the Other preset, untuned.
struct Geometry {
    board::Lattice cells;
    Geometry() { board::resetLattice(cells); }
    camera::CellProjection project(int X, int Y, int Z) const {
        return camera::projectCell(otherPreset(), camera::ScreenConstants{}, cells.cells[X][Y][Z]);
    }
    // The pixel a cell's shape is centred on in one half, rounded as the drawing services do.
    void centre(Half h, int X, int Y, int Z, int& x, int& y) const {
        const camera::CellProjection p = project(X, Y, Z);
        x = static_cast<int>(std::nearbyint(h == Half::left ? p.leftScreenX : p.rightScreenX));
        y = static_cast<int>(std::nearbyint(p.screenY));
    }
    // Whether the dot of a point drawn after cell (X, Y, Z) covers pixel (px, py): the
    // drawing goes from the back plane forward, each plane row by row, left to right.
    bool coveredLater(Half h, int X, int Y, int Z, int px, int py) const {
        const auto order = [](int x, int y, int z) { return (8 - z) * 36 + (y - 1) * 6 + (x - 1); };
        for (int z = 1; z <= 8; ++z)
            for (int y = 1; y <= 6; ++y)
                for (int x = 1; x <= 6; ++x) {
                    if (order(x, y, z) <= order(X, Y, Z)) continue;
                    int cx = 0, cy = 0;
                    centre(h, x, y, z, cx, cy);
                    if (std::abs(cx - px) <= 1 && std::abs(cy - py) <= 1) return true;
                }
        return false;
    }
};

const char* name(Half h) { return h == Half::left ? "left" : "right"; }

// The colours around a centre, one letter each, for failure messages.
std::string neighbourhood(const Picture& pic, int cx, int cy) {
    std::string s;
    for (int y = cy - 6; y <= cy + 6; ++y) {
        s += "\n    ";
        for (int x = cx - 6; x <= cx + 6; ++x) {
            const std::uint32_t c = pic.at(x, y);
            const char* letters = ".bgcrmnwdBGCRMYW";  // palette order, from black to white
            char letter = '?';
            for (int i = 0; i < 16; ++i)
                if (kPalette[i] == c) letter = letters[i];
            s += letter;
        }
    }
    return s;
}

struct Dot {
    int dx, dy;
    std::uint32_t rgb;
};

// The listed pixels of a shape centred on (cx, cy) hold their colours.
::testing::AssertionResult shapeAt(const Picture& pic, const char* what, Half h, int cx, int cy,
                                   const std::vector<Dot>& dots) {
    std::ostringstream bad;
    for (const Dot& d : dots) {
        const std::uint32_t got = pic.at(cx + d.dx, cy + d.dy);
        if (got != d.rgb) {
            bad << "\n  (" << cx + d.dx << ", " << cy + d.dy << ") is " << std::hex << got << " not " << d.rgb
                << std::dec;
        }
    }
    if (bad.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " in the " << name(h) << " half, centred on (" << cx << ", "
                                         << cy << "):" << bad.str() << neighbourhood(pic, cx, cy);
}

// The triangle of the player: line ends and base in yellow (the centre dot is checked apart).
std::vector<Dot> triangle() {
    return {{0, -5, kYellow}, {4, 4, kYellow}, {-4, 4, kYellow}, {0, 4, kYellow}};
}

// --- 1. the picture of a game ------------------------------------------------------------

TEST(GameE2E, ViewShowsBothHalvesWithPlayerShadowAndMarkerAtTheirProjectedPlaces) {
    RunDir dir;
    Script script;
    script.startGame().at(3000, "shot view.png").at(3000, "text play.txt").at(3500, "esc");
    script.at(4000, "text over.txt").at(4500, "q");
    const Outcome r = play(dir, script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const auto pic = readPng(dir / "view.png");
    ASSERT_TRUE(pic.has_value());
    ASSERT_EQ(pic->width, 640);
    ASSERT_EQ(pic->height, 350);

    const Geometry lattice;
    for (const Half h : {Half::left, Half::right}) {
        // The lattice: every point of rows 1 to 5 shows its depth colour at its centre, unless
        // a point drawn later covers it, the text rows 20 and 21 stand over it (pixel rows
        // 266 to 293), or an enemy's yellow square does.
        int shown = 0, enemies = 0, wrong = 0;
        std::ostringstream firstWrong;
        for (int Z = 1; Z <= 8; ++Z)
            for (int Y = 1; Y <= 5; ++Y)
                for (int X = 1; X <= 6; ++X) {
                    int x = 0, y = 0;
                    lattice.centre(h, X, Y, Z, x, y);
                    if ((y >= 266 && y <= 293) || lattice.coveredLater(h, X, Y, Z, x, y)) continue;
                    const std::uint32_t got = pic->at(x, y);
                    if (got == kPalette[lattice.cells.depthColour[Z]]) {
                        ++shown;
                    } else if (got == kYellow) {
                        ++enemies;
                    } else if (++wrong <= 5) {
                        firstWrong << "\n  point (" << X << ", " << Y << ", " << Z << ") at (" << x << ", " << y
                                   << ") is " << std::hex << got << std::dec;
                    }
                }
        EXPECT_EQ(wrong, 0) << "points not in their depth colour in the " << name(h) << " half:" << firstWrong.str();
        EXPECT_GE(shown, 220) << name(h) << " half";
        EXPECT_LE(enemies, 10) << name(h) << " half";

        int x = 0, y = 0;
        lattice.centre(h, 3, 2, 1, x, y);
        std::vector<Dot> player = triangle();
        player.push_back({0, 0, kWhite});  // the centre dot: the depth colour of plane 1
        EXPECT_TRUE(shapeAt(*pic, "player", h, x, y, player));

        lattice.centre(h, 3, 6, 1, x, y);
        EXPECT_TRUE(shapeAt(*pic, "shadow", h, x, y, {{-4, 0, kRed}, {4, 0, kRed}, {0, -1, kRed}, {0, 1, kRed}}));

        // The marker's centre dot is blue, its ticks cyan at 3 and light cyan at 4 pixels.
        // Pixels that the dot of a point drawn later covers are left out.
        lattice.centre(h, 3, 2, 8, x, y);
        const std::vector<Dot> parts = {{-1, -1, kBlue},    {0, 0, kBlue},  {1, 1, kBlue},
                                        {0, -3, kCyan},     {0, -4, kLightCyan}, {3, 0, kCyan},
                                        {4, 0, kLightCyan}, {-3, 0, kCyan}, {-4, 0, kLightCyan},
                                        {0, 3, kCyan},      {0, 4, kLightCyan}};
        std::vector<Dot> marker;
        for (const Dot& d : parts)
            if (!lattice.coveredLater(h, 3, 2, 8, x + d.dx, y + d.dy)) marker.push_back(d);
        EXPECT_GE(marker.size(), 9u);
        EXPECT_TRUE(shapeAt(*pic, "aim marker", h, x, y, marker));
    }

    const TextPage during = readText(dir, "play.txt");
    EXPECT_EQ(playScore(during), 0);
    EXPECT_EQ(playLives(during), 3);
    const TextPage over = readText(dir, "over.txt");
    EXPECT_TRUE(stereoText(over, 11, -3, "YOU QUIT"));
    EXPECT_FALSE(std::filesystem::exists(dir / "ZARN3D.HI")) << "a score of 0 does not enter the table";
}

// --- 2. a game played to a death -----------------------------------------------------------

TEST(GameE2E, PlayMovesFiresKillsDiesAndGoesOn) {
    RunDir dir;
    Script script;
    script.startGame();
    // Seven steps in, onto the back plane, where the enemies arrive; then a shot every frame,
    // which kills every enemy that steps into the column before it can hit. Then no more
    // shots: an enemy reaches the player.
    script.every(600, 607, 1, "a").every(700, 5000, 1, "space").at(1000, "shot inside.png");
    script.at(7000, "space");  // ends the pause after the death
    const std::vector<std::string> dumps = script.dumps(600, 9000, 50);
    script.at(9000, "esc").at(9500, "text over.txt").at(10000, "q");
    const Outcome r = play(dir, script);
    ASSERT_EQ(r.status, 0) << r.err;

    // The player stands on the back plane of its column: the triangle at (3, 2, 8).
    const auto pic = readPng(dir / "inside.png");
    ASSERT_TRUE(pic.has_value());
    const Geometry lattice;
    for (const Half h : {Half::left, Half::right}) {
        int x = 0, y = 0;
        lattice.centre(h, 3, 2, 8, x, y);
        EXPECT_TRUE(shapeAt(*pic, "player moved in", h, x, y, triangle()));
    }

    long lastScore = 0;
    bool scored = false;
    int firstTwoLives = -1, lastThreeLives = -1, pause = -1, livesAfterPause = -1;
    for (std::size_t i = 0; i < dumps.size(); ++i) {
        const TextPage page = readText(dir, dumps[i]);
        ASSERT_TRUE(page.loaded()) << dumps[i];
        if (const auto score = playScore(page)) {
            EXPECT_GE(*score, lastScore) << dumps[i];
            EXPECT_TRUE(earnable(*score)) << *score << " in " << dumps[i];
            if (*score > 0) scored = true;
            lastScore = *score;
        }
        const int at = static_cast<int>(i);
        if (const auto lives = playLives(page)) {
            if (*lives == 3) lastThreeLives = at;
            if (*lives == 2 && firstTwoLives < 0) firstTwoLives = at;
            if (*lives == 2 && pause >= 0 && livesAfterPause < 0) livesAfterPause = at;
        }
        if (stereoText(page, 12, -3, "YOU DIED") && stereoText(page, 13, -4, "PRESS SPACE") && pause < 0) pause = at;
    }
    EXPECT_TRUE(scored) << "no kill scored";
    EXPECT_GE(lastThreeLives, 0);
    ASSERT_GE(firstTwoLives, 0) << "the lives row never read 2";
    EXPECT_LT(lastThreeLives, firstTwoLives);
    ASSERT_GE(pause, 0) << "no YOU DIED / PRESS SPACE pause";
    EXPECT_LT(firstTwoLives, pause) << "the lives row reads 2 while the player is dying";
    EXPECT_GE(livesAfterPause, 0) << "the game goes on after the pause";

    const TextPage over = readText(dir, "over.txt");
    EXPECT_TRUE(stereoText(over, 11, -3, "YOU QUIT"));
    const auto finalScore = stereoNumber(over, 12, -4, "Score");
    const auto kills = stereoNumber(over, 13, -8, "");
    ASSERT_TRUE(finalScore.has_value());
    ASSERT_TRUE(kills.has_value());
    EXPECT_TRUE(stereoText(over, 13, -8, " " + std::to_string(*kills) + " enemies killed!"));
    EXPECT_EQ(*finalScore, lastScore);
    EXPECT_GE(*kills, 1);
    EXPECT_TRUE(earnable(*finalScore, *kills)) << *finalScore << " points for " << *kills << " kills";
}

// --- 3. a session -------------------------------------------------------------------------

TEST(GameE2E, SessionWithHighScoreEntrySavedFileAndSecondGame) {
    RunDir dir;
    dir.write("ZARN3D.HI", " 10\r\n 10\r\n 10\r\n 10\r\n 10\r\n");  // any kill enters it
    Script script;
    script.at(100, "3").at(150, "text menu.txt").at(200, "space").at(300, "text title.txt").at(500, "space");
    // First game: onto the back plane, fire until a kill, quit.
    script.every(600, 607, 1, "a").every(700, 3000, 1, "space").at(3500, "esc");
    // Result page, then 2 s later the table page, then the initials.
    script.at(4000, "text over1.txt").at(6500, "text table1.txt").at(7000, "space");
    script.at(7200, "text initials0.txt").at(7500, "x").at(7600, "y").at(7700, "z").at(7750, "text initials3.txt");
    script.at(7800, "w");
    // The new table first, then the result page again; the space bar starts a second game.
    script.at(8000, "text table2.txt").at(10500, "text over2.txt").at(11000, "space");
    script.at(11200, "text title2.txt").at(11500, "space").at(12000, "text play2.txt").at(12500, "esc");
    script.at(13000, "text over3.txt").at(15500, "text table3.txt").at(16000, "q");
    const Outcome r = play(dir, script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const TextPage menu = readText(dir, "menu.txt");
    EXPECT_TRUE(menu.at(3, 1, "   Select your VR headset"));
    EXPECT_TRUE(menu.at(6, 1, "    3. Other "));
    EXPECT_TRUE(menu.at(8, 1, "   To change the stereo geometry"));
    EXPECT_TRUE(readText(dir, "title.txt").contains("SPACEBAR TO BEGIN"));

    const TextPage over1 = readText(dir, "over1.txt");
    EXPECT_TRUE(stereoText(over1, 11, -3, "YOU QUIT"));
    const auto score = stereoNumber(over1, 12, -4, "Score");
    ASSERT_TRUE(score.has_value());
    ASSERT_GT(*score, 10) << "the first game must enter the table";
    // A qualifying game leaves the table to the entry: page 1 holds the last picture only.
    const TextPage table1 = readText(dir, "table1.txt");
    EXPECT_FALSE(table1.contains("YOU QUIT"));
    EXPECT_FALSE(table1.contains("HIGH SCORES"));
    EXPECT_EQ(playScore(table1), *score);

    const TextPage initials0 = readText(dir, "initials0.txt");
    EXPECT_TRUE(stereoText(initials0, 10, -6, "CONGRATULATIONS!"));
    EXPECT_TRUE(stereoText(initials0, 12, -5, "You got a high"));
    EXPECT_TRUE(stereoText(initials0, 13, -6, "score of " + std::to_string(*score) + " !"));
    EXPECT_TRUE(stereoText(initials0, 15, -8, "Enter your initials!"));
    EXPECT_TRUE(stereoText(initials0, 16, -2, ">"));
    EXPECT_TRUE(stereoText(readText(dir, "initials3.txt"), 16, 0, "ASS"));

    const TextPage table2 = readText(dir, "table2.txt");
    EXPECT_TRUE(stereoText(table2, 11, -4, "HIGH SCORES"));
    EXPECT_TRUE(stereoText(table2, 13, -4, "ASS - " + std::to_string(*score) + " "));
    for (int row = 14; row <= 16; ++row) EXPECT_TRUE(stereoText(table2, row, -4, "ASS - 10 ")) << row;
    EXPECT_TRUE(stereoText(table2, 17, -4, "BUT - 10 "));
    EXPECT_TRUE(stereoText(table2, 19, -7, "(press ESC to quit)"));
    const TextPage over2 = readText(dir, "over2.txt");
    EXPECT_TRUE(stereoText(over2, 11, -3, "YOU QUIT"));
    EXPECT_EQ(stereoNumber(over2, 12, -4, "Score"), *score);

    // The second game starts afresh, ends without entering the table, and its table page
    // shows the table as saved.
    EXPECT_TRUE(readText(dir, "title2.txt").contains("SPACEBAR TO BEGIN"));
    const TextPage play2 = readText(dir, "play2.txt");
    EXPECT_EQ(playScore(play2), 0);
    EXPECT_EQ(playLives(play2), 3);
    const TextPage over3 = readText(dir, "over3.txt");
    EXPECT_TRUE(stereoText(over3, 11, -3, "YOU QUIT"));
    EXPECT_EQ(stereoNumber(over3, 12, -4, "Score"), 0);
    EXPECT_FALSE(over3.contains("HIGH SCORES"));
    const TextPage table3 = readText(dir, "table3.txt");
    EXPECT_TRUE(stereoText(table3, 11, -4, "HIGH SCORES"));
    EXPECT_TRUE(stereoText(table3, 13, -4, "ASS - " + std::to_string(*score) + " "));
    EXPECT_TRUE(stereoText(table3, 17, -4, "BUT - 10 "));
    EXPECT_FALSE(table3.contains("YOU QUIT"));

    EXPECT_EQ(dir.read("ZARN3D.HI"), " " + std::to_string(*score) + "\r\n 10\r\n 10\r\n 10\r\n 10\r\n");
}

// Without --scores the table lives in the user's data folder: read from there, saved
// there, and nothing is written in the current directory.
TEST(GameE2E, ScoresLiveInTheDataFolderByDefault) {
    RunDir dir;
    std::filesystem::create_directories(dir.dataFolder());
    dir.write("data/zarn3d/ZARN3D.HI", " 10\r\n 10\r\n 10\r\n 10\r\n 10\r\n");  // any kill enters it
    Script script;
    script.startGame().every(600, 607, 1, "a").every(700, 3000, 1, "space").at(3500, "esc");
    script.at(7000, "space").at(7500, "x").at(7600, "y").at(7700, "z").at(7800, "w").at(11000, "q");
    dir.write("game.keys", script.text());
    const Outcome r = dir.run("--headless --keys game.keys --seed " + std::string(kSeed) + " --max-time 30");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string table = dir.read("data/zarn3d/ZARN3D.HI");
    EXPECT_NE(table.rfind(" 10\r\n", 0), 0u) << "the game entered the table: " << table;
    EXPECT_EQ(table.size() - table.find("\r\n") - 2, 4u * 5u) << table;
    EXPECT_FALSE(std::filesystem::exists(dir / "ZARN3D.HI"));
}

// --- 4. pauses ------------------------------------------------------------------------------

// A game paused for five seconds in the middle of play comes out as the same game played
// straight through: the summary is the one of the session without the pause (whose later
// keys come five seconds earlier), and the recording of the paused session replays to it.
TEST(GameE2E, APausedSessionPlaysAndReplaysAsTheSameGame) {
    RunDir dir;
    constexpr int kPauseAt = 1500, kPauseFor = 5000;
    auto session = [&](bool paused) {
        const auto t = [&](int ms) { return paused && ms > kPauseAt ? ms + kPauseFor : ms; };
        Script script;
        script.startGame();
        for (int ms = 600; ms < 607; ++ms) script.at(t(ms), "a");
        for (int ms = 700; ms < 3000; ++ms) script.at(t(ms), ms % 3 == 0 ? "left" : "space");
        script.at(t(3500), "esc").at(t(4000), "q");
        if (paused) script.at(kPauseAt, "pause").at(kPauseAt + kPauseFor, "pause");
        return script;
    };
    const std::string common = " --seed " + std::string(kSeed) + " --max-time 30 --scores '" +
                               (dir / "ZARN3D.HI").string() + "'";
    dir.write("straight.keys", session(false).text());
    dir.write("paused.keys", session(true).text());
    const Outcome straight = dir.run("--headless --keys straight.keys --record straight.demo" + common);
    const Outcome paused = dir.run("--headless --keys paused.keys --record paused.demo" + common);
    ASSERT_EQ(straight.status, 0) << straight.err;
    ASSERT_EQ(paused.status, 0) << paused.err;
    ASSERT_NE(straight.out.find("games=1 "), std::string::npos) << straight.out;
    EXPECT_EQ(paused.out, straight.out);
    EXPECT_TRUE(dir.read("paused.demo") == dir.read("straight.demo")) << "the demos differ";

    const Outcome replay = dir.run("--headless --replay paused.demo");
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.out, paused.out);
}

}  // namespace

// A demo holds the table it started from: a game recorded over a table of tens enters it (the
// initials are read), and its replay, without the table's file, plays the same game, initials
// and all; over the default table it could not (the score would not qualify). The replay's
// changes to the table stay in memory.
TEST(GameE2E, AReplayPlaysOnTheTableItsDemoHolds) {
    RunDir dir;
    dir.write("ZARN3D.HI", " 10\r\n 10\r\n 10\r\n 10\r\n 10\r\n");
    Script script;
    script.at(100, "3").at(200, "space").at(500, "space");
    script.every(600, 607, 1, "a").every(700, 3000, 1, "space").at(3500, "esc");
    script.at(7000, "space").at(7500, "x").at(7600, "y").at(7700, "z").at(7800, "w");
    script.at(11000, "q");
    dir.write("game.keys", script.text());
    const Outcome recorded = dir.run("--headless --keys game.keys --seed " + std::string(kSeed) +
                                     " --max-time 30 --record game.demo --scores '" + (dir / "ZARN3D.HI").string() + "'");
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const std::string saved = dir.read("ZARN3D.HI");
    ASSERT_NE(saved, " 10\r\n 10\r\n 10\r\n 10\r\n 10\r\n") << "the recorded game must enter the table";
    EXPECT_NE(dir.read("game.demo").find("\nscores 10 10 10 10 10\n"), std::string::npos);

    const Outcome replayed = dir.run("--headless --replay game.demo");
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out);  // the same summary: the same games, to the last key
    EXPECT_EQ(dir.read("ZARN3D.HI"), saved) << "a replay without --scores writes no table";
}
