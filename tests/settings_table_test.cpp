// The settings table: each entry whole, the usage and the page's script made from it, and
// the README's options and settings sections agreeing with --help.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "app/settings_table.hpp"
#include "run_binary.hpp"
#include "support/status_check.hpp"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The text of a README section: from its "## Title" line to the next heading of its level or above.
std::string section(const std::string& readme, const std::string& title) {
    const std::size_t start = readme.find("\n## " + title + "\n");
    if (start == std::string::npos) return {};
    const std::size_t end = readme.find("\n## ", start + 1);
    return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The words in backticks of a markdown table cell, "\|" read as "|".
std::vector<std::string> codeWords(const std::string& cell) {
    std::vector<std::string> words;
    for (std::size_t at = cell.find('`'); at != std::string::npos;) {
        const std::size_t end = cell.find('`', at + 1);
        if (end == std::string::npos) break;
        std::string word = cell.substr(at + 1, end - at - 1);
        for (std::size_t bar = word.find("\\|"); bar != std::string::npos; bar = word.find("\\|", bar))
            word.erase(bar, 1);
        words.push_back(word);
        at = cell.find('`', end + 1);
    }
    return words;
}

TEST(SettingsTable, EachEntryIsWholeAndItsDefaultReadsBack) {
    std::set<std::string> options, keys;
    for (const app::Setting& s : app::settingsTable()) {
        SCOPED_TRACE(s.option + " " + s.key);
        ASSERT_NE(s.set, nullptr);
        EXPECT_FALSE(s.option.empty() && s.key.empty());
        if (!s.option.empty()) {
            EXPECT_TRUE(options.insert(s.option).second) << "one entry an option";
        }
        if (!s.key.empty()) {
            EXPECT_TRUE(keys.insert(s.key).second) << "one entry a key";
            EXPECT_FALSE(s.label.empty());
            EXPECT_FALSE(s.help.empty());
            ASSERT_NE(s.get, nullptr) << "a key is written back as it is read";
            EXPECT_EQ(app::findSettingKey(s.key), &s);
        }
        if (!s.option.empty()) {
            EXPECT_EQ(app::findOption(s.option), &s);
        }
        if (!s.hidden && !s.option.empty()) {
            EXPECT_FALSE(s.help.empty());
        }
        if (s.kind == app::SettingKind::choice) {
            EXPECT_FALSE(s.choices.empty());
        }
        // A fresh run's value, set again, is the same value.
        if (s.get) {
            const app::Options defaults;
            app::Options o;
            const std::string value = s.get(s, defaults);
            if (value.empty()) continue;
            EXPECT_TRUE(testing_support::done(s.set(s, o, value)));
            EXPECT_EQ(s.get(s, o), value);
        }
    }
    // The flags an option turns on or off without a value.
    app::Options o;
    EXPECT_TRUE(testing_support::done(app::findOption("--no-focus-pause")->set(*app::findOption("--no-focus-pause"), o, "false")));
    EXPECT_FALSE(o.window.pauseOnFocusLoss);
}

// The page's script: one entry a settings key, in the table's order, with its default.
TEST(SettingsTable, ThePagesScriptListsEverySettingsKey) {
    const std::string script = app::settingsTableScript();
    std::vector<const app::Setting*> keyed;
    for (const app::Setting& s : app::settingsTable()) {
        if (!s.key.empty()) keyed.push_back(&s);
    }
    std::vector<std::string> entries;
    for (const std::string& line : lines(script)) {
        if (line.starts_with("  {")) entries.push_back(line);
    }
    ASSERT_EQ(entries.size(), keyed.size());
    const app::Options defaults;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const app::Setting& s = *keyed[i];
        SCOPED_TRACE(s.key);
        EXPECT_TRUE(entries[i].starts_with("  {\"key\": \"" + s.key + "\", \"label\": \"" + s.label + "\", \"kind\": \""));
        EXPECT_NE(entries[i].find("\"default\": \"" + s.get(s, defaults) + "\""), std::string::npos) << entries[i];
        EXPECT_NE(entries[i].find("\"choices\": ["), std::string::npos);
        EXPECT_TRUE(entries[i].ends_with(i + 1 < entries.size() ? "}," : "}")) << entries[i];
    }
    EXPECT_NE(script.find("const zarn3dSettingsTable = [\n"), std::string::npos);
    EXPECT_TRUE(script.ends_with("\n];\n"));
    EXPECT_NE(script.find("\"choices\": [\"sbs\", \"swap\", \"anaglyph\", \"mono\"]"), std::string::npos);
    EXPECT_NE(script.find("{\"key\": \"keys.fire\", \"label\": \"Fire\", \"kind\": \"keys\""), std::string::npos);

    // The build's tool writes the same script.
    testing_support::RunDir dir;
    const std::string file = (dir / "settings_table.js").string();
    ASSERT_EQ(std::system(("'" ZARN3D_SETTINGS_JS "' '" + file + "'").c_str()), 0);
    EXPECT_EQ(readFile(file), script);
    EXPECT_NE(std::system(("'" ZARN3D_SETTINGS_JS "' '" + (dir / "no" / "such.js").string() + "' 2>/dev/null").c_str()), 0);
}

// The usage names every option and settings key, with the limits of the constants.
TEST(SettingsTable, TheUsageIsMadeFromTheTable) {
    const std::string usage = app::usageText();
    for (const app::Setting& s : app::settingsTable()) {
        if (!s.option.empty() && !s.hidden) {
            EXPECT_NE(usage.find("\n  " + s.option), std::string::npos) << s.option;
        }
        if (!s.key.empty() && s.kind != app::SettingKind::keys) {
            EXPECT_NE(usage.find("\n  " + s.key + " = "), std::string::npos) << s.key;
        }
    }
    for (const char* part : {"--volume 0..100 ", "sound volume (default 35)", "(default 0.001)", "(default 3600)",
                             "--view sbs|swap|anaglyph|mono", "keys.ACTION = KEY, ...", " fire ", " picture_down"}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    }
}

// What --help lists, the README lists: the same options with the same values and defaults,
// and the same settings keys, each example line one the program reads without a word.
TEST(SettingsTable, TheReadmeAgreesWithTheHelp) {
    const std::string readme = readFile(ZARN3D_README);
    ASSERT_FALSE(readme.empty());
    const std::string usage = app::usageText();

    // --help's options: "  --name VALUE   help (default X)".
    std::map<std::string, std::string> helpOptions;  // "--name VALUE" -> its line
    std::set<std::string> helpKeys;
    bool inSettings = false;
    for (const std::string& line : lines(usage)) {
        if (line.starts_with("settings file")) inSettings = true;
        if (!line.starts_with("  ")) continue;
        if (inSettings) {
            helpKeys.insert(line.substr(2, line.find(' ', 2) - 2));
        } else {
            const std::size_t gap = line.find("  ", 2);
            ASSERT_NE(gap, std::string::npos) << "two blanks between an option and its help: " << line;
            helpOptions[line.substr(2, gap - 2)] = line;
        }
    }
    ASSERT_FALSE(helpOptions.empty());

    // The README's options tables (the demos' options have their own section):
    // "| `--name VALUE`, `--other` | meaning |".
    const std::string options = section(readme, "Options") + section(readme, "Demos");
    ASSERT_FALSE(options.empty());
    std::map<std::string, std::string> readmeOptions;  // "--name VALUE" -> its row, unquoted
    for (const std::string& row : lines(options)) {
        if (!row.starts_with("| `-")) continue;
        const std::size_t cellEnd = row.find(" | ", 2);
        std::string plain = row;
        std::erase(plain, '`');
        for (const std::string& word : codeWords(row.substr(0, cellEnd))) readmeOptions[word] = plain;
    }
    for (const auto& [option, line] : helpOptions) {
        SCOPED_TRACE(option);
        const auto row = readmeOptions.find(option);
        if (row == readmeOptions.end()) {
            ADD_FAILURE() << "the README's options table lacks it";
            continue;
        }
        // A default --help names is the README's too.
        const std::size_t at = line.find("(default ");
        if (at == std::string::npos) continue;
        const std::string value = line.substr(at + 9, line.find(')', at) - at - 9);
        const bool named = row->second.find("default " + value) != std::string::npos ||
                           row->second.find(value + " (default)") != std::string::npos;
        EXPECT_TRUE(named) << "default " << value << " not in: " << row->second;
    }
    for (const auto& [option, row] : readmeOptions) EXPECT_TRUE(helpOptions.count(option)) << option << " is not in --help";

    // The settings file's example: every key --help lists and no other, each line read whole.
    const std::string settings = section(readme, "Settings file");
    const std::size_t block = settings.find("\n```\n");
    ASSERT_NE(block, std::string::npos);
    const std::string example = settings.substr(block + 5, settings.find("\n```", block + 5) - block - 5);
    std::set<std::string> exampleKeys;
    const app::SettingsText text = app::parseSettingsText(example, "README");
    ASSERT_TRUE(text.ok()) << text.error;
    bool bindingShown = false;
    for (const app::SettingsEntry& e : text.entries) {
        if (e.key.starts_with("keys.")) bindingShown = true;
        else exampleKeys.insert(e.key);
    }
    EXPECT_TRUE(bindingShown);
    app::Options o;
    std::vector<std::string> warnings;
    app::applySettings(text, "README", o, warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    helpKeys.erase("keys.ACTION");
    EXPECT_EQ(exampleKeys, helpKeys);

    // The key bindings' table: every action the program binds, and none else.
    std::set<std::string> readmeActions, actions;
    for (const std::string& row : lines(settings)) {
        if (!row.starts_with("| `keys.") && !row.starts_with("| | | `keys.")) continue;
        for (const std::string& word : codeWords(row)) {
            if (word.starts_with("keys.")) readmeActions.insert(word);
        }
    }
    for (const platform::ActionInfo& a : platform::kActions) actions.insert("keys." + std::string(a.name));
    EXPECT_EQ(readmeActions, actions);
}

}  // namespace
