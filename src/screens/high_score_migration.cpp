// A table left in the current folder, where the score file used to live, taken into the data
// folder the first time the game looks for its table there.
#include <cstdint>
#include <cstdio>
#include <string>

#include "files/files.hpp"
#include "files/user_dirs.hpp"
#include "screens/screens.hpp"

namespace screens {

namespace {

// A score table is five short lines; anything much larger is no table.
constexpr std::uintmax_t kMaxTableBytes = 64 * 1024;

}  // namespace

// Only for the default table (its folder set): a --scores file is the player's own choice.
// The copy is written whole beside its name and put in place (a table that appeared
// meanwhile is left alone), and the old file stays where it is. Every outcome but "nothing to do" is one
// line on standard error.
bool adoptCurrentFolderTable(const HighScoreTable& table) {
    if (table.folder.empty() || platform::nameTaken(table.path)) return false;
    const std::string source(kDefaultScoreFile);
    if (!platform::nameTaken(source)) return false;

    std::int32_t scores[kScoreEntries] = {};
    const platform::Result<std::string> read = platform::readPlainFile(source, kMaxTableBytes);
    if (!read.ok()) {
        std::fprintf(stderr, "zarn3d: %s in the current folder is not copied: %s\n", source.c_str(),
                     read.reason().c_str());
        return false;
    }
    const std::string& text = read.value();
    if (!parseHighScoreText(text, scores)) {
        std::fprintf(stderr, "zarn3d: %s in the current folder is not a score table; not copied\n", source.c_str());
        return false;
    }
    const std::string shownTarget = platform::shownBytes(table.path);
    const auto notCopied = [&](const std::string& why) {
        std::fprintf(stderr, "zarn3d: cannot copy %s to %s: %s\n", source.c_str(), shownTarget.c_str(), why.c_str());
        return false;
    };
    if (const platform::Status made = platform::makePrivateFolders(table.folder); !made.ok())
        return notCopied(made.reason());
    const platform::Result<platform::SaveTarget> target = platform::resolveSaveTarget(table.path);
    if (!target.ok()) return notCopied(target.reason());
    if (target.value().exists) return false;  // a table appeared meanwhile: it stays
    if (const platform::Status written = platform::commitFile(target.value(), text, nullptr); !written.ok())
        return notCopied(written.reason());
    std::fprintf(stderr, "zarn3d: found the high scores in %s in the current folder; copied them to %s\n",
                 source.c_str(), shownTarget.c_str());
    return true;
}

}  // namespace screens
