// Sequential text files and the plain-file reader.
// Callers: the score file, key scripts and demos.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

struct Runtime;

// --- sequential text files ------------------------------------------------------
// One channel. Output goes to a new file beside the target and replaces it only at
// close, once written, flushed and closed whole, so a failed save leaves the old file.
// Failures record classic error numbers: 53 file not found, 75 path/file access
// error, 61 disk full, 52 bad file number (no file open).
enum class FileStep : std::uint8_t { open, writeLine, flush, close, rename, none };
struct FileState {
    std::FILE* handle = nullptr;
    bool writing = false;
    bool failed = false;  // a step of the current output file failed
    std::string targetPath;
    std::string tempPath;
    // Fault injection for tests: fail the n-th occurrence (from 1) of a step.
    FileStep failStep = FileStep::none;
    int failOccurrence = 0;
    int stepCounter = 0;
};
// A whole input file (key scripts, demos): only a plain file of at most maxBytes, so a
// device or a pipe named by mistake can neither block nor fill the memory. False with the
// reason in why.
bool readPlainFile(const std::string& path, std::uintmax_t maxBytes, std::string& text, std::string& why);

bool openForInput(Runtime& rt, const std::string& path);
bool openForOutput(Runtime& rt, const std::string& path);
// Reads one line without its CR LF (LF alone also ends a line). False at end of file.
// A longer line keeps its first kMaxLineLength characters; the rest is read and dropped.
constexpr std::size_t kMaxLineLength = 4096;
bool readLine(Runtime& rt, std::string& line);
bool atEndOfFile(Runtime& rt);
void writeLine(Runtime& rt, std::string_view text);  // adds CR LF
// Closes the file; for output, flushes, closes and renames over the target. Returns
// false (and records the error) when any step of the output failed.
bool closeFile(Runtime& rt);

}  // namespace platform
