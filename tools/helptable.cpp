// Writes the help's rows for the page's Help dialog (var zarn3dHelpTable: a list of
// {where, keys, does, actions}: actions the keys.ACTION names whose bound keys replace `keys`),
// from the table the host core's help page shows; and the first run's question's ways (var
// zarn3dWatchChoices: {view, way, words}).
#include <cstdio>
#include <string_view>

#include "shell/help_table.hpp"
#include "shell/watch_question.hpp"

namespace {

void jsString(std::FILE* out, std::string_view text) {
    std::fputc('\'', out);
    for (const char c : text) {
        if (c == '\'' || c == '\\') std::fputc('\\', out);
        std::fputc(c, out);
    }
    std::fputc('\'', out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarn3d_helptable OUTPUT.js\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) return 1;
    std::fprintf(out, "// Generated at build time from the host core's help table; do not edit.\n");
    std::fprintf(out, "var zarn3dHelpTable = [\n");
    for (const platform::HelpRow& row : platform::helpRows()) {
        std::fprintf(out, "  { where: ");
        jsString(out, row.where);
        std::fprintf(out, ", keys: ");
        jsString(out, row.keys);
        std::fprintf(out, ", does: ");
        jsString(out, row.does);
        // The settings file's names of the actions whose keys the row names.
        std::fprintf(out, ", actions: [");
        for (std::size_t i = 0; i < row.actionCount; ++i) {
            if (i > 0) std::fprintf(out, ", ");
            jsString(out, platform::actionInfo(row.actions[i]).name);
        }
        std::fprintf(out, "] },\n");
    }
    std::fprintf(out, "];\n");
    // The first run's question, as the window asks it: each way's view mode (its place among
    // the settings table's view choices) and its words.
    std::fprintf(out, "var zarn3dWatchChoices = [\n");
    for (const platform::WatchChoice& choice : platform::kWatchChoices) {
        std::fprintf(out, "  { view: %d, way: ", static_cast<int>(choice.view));
        jsString(out, choice.way);
        std::fprintf(out, ", words: ");
        jsString(out, choice.words);
        std::fprintf(out, " },\n");
    }
    std::fprintf(out, "];\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
