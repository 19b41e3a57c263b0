// Files: the score file's sequential channel, safe creation and replacement of every file
// the program writes through checked folders, the settings' locked read-modify-write, and
// bounded line-by-line reading of its input files.
// Callers: the high-score screens (channel), the hosts, demos, PNG and WAV writers (outputs),
// the settings (text files), key scripts and demos (input lines), every message that echoes
// input (shownBytes).
// Made in: path_trust.cpp (the way to a file), replace.cpp (whole files, new files),
// text_files.cpp and journal.cpp (small text files), streams.cpp (streams, readers, shownBytes),
// channel.cpp (the score channel); what they share is file_steps.hpp. lines.cpp holds the
// readers' and the channel's lines, the same on every system; files_win32.cpp is the rest on
// Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "machine/result.hpp"

namespace platform {

struct Runtime;

// --- faults ---------------------------------------------------------------------
// The steps of a save where a fault can strike. create failing means the folder refuses a
// new file beside the target, which sends the save to the rewrite in place.
enum class FileStep : std::uint8_t {
    open,       // openForOutput's checks
    writeLine,  // each line handed to the channel
    create,     // the new file beside the target
    flush,      // writing and syncing the new content
    close,      // closing the new file
    rename,     // putting the new file in the target's place
    rewrite,    // rewriting the target in place (a fault leaves half the new content)
    restore,    // putting the old content back after a failed rewrite
};
// Tests inject faults through this; production code passes none (a null pointer).
class FileFaults {
public:
    virtual ~FileFaults() = default;
    // True when this occurrence of the step is to fail.
    virtual bool fail(FileStep step) = 0;
};

// --- the way to a file ------------------------------------------------------------------
// Every file the program writes, and the settings, tuning and score files it reads, is reached
// from the root one folder at a time. Each folder on the way must be the user's or root's (in a
// user namespace that maps only some users, an unmapped owner counts as root where nobody else
// may write or the folder is sticky) and writable by nobody else -- a group-writable one only
// when the group has no member but the user -- unless it is sticky, as /tmp is. In a folder
// others may write, a link or a file is trusted only when it is the user's or the folder
// owner's. A file is then opened relative to the checked folder, never through a link at its
// name.
// Reaches the folder (making missing ones 0700 when create is set).
Status reachFolder(const std::string& path, bool create);

// --- whole files replaced safely ------------------------------------------------
// Only a plain file or a name that does not exist yet is written. A link at the name is
// followed only where the way to a file (above) trusts it.
// Devices, FIFOs, folders, sockets and names under /proc or /sys are refused.
struct SaveTarget {
    std::string path;     // the file itself, links resolved
    bool exists = false;  // false: a new file is made (0666 less the umask)
};
Result<SaveTarget> resolveSaveTarget(const std::string& path);

// Replaces the target's whole content with bytes. Where writing a new file beside it and
// renaming keeps the file's owner, group and links, that is done (the mode is kept,
// setuid and setgid dropped); otherwise (the folder refuses a new file, other hard links,
// an owner the rename would change) the file is rewritten in place and, when that fails,
// its old content is put back. Afterwards the file holds its old content or the new,
// whole; the new file beside it never survives (not even SIGINT, SIGTERM or SIGHUP).
Status commitFile(const SaveTarget& target, std::string_view bytes, FileFaults* faults);
// An output the program makes whole (a text dump, a picture): resolveSaveTarget then
// commitFile, except that a file with other hard links is not rewritten in place (a kill could
// leave it half new): the name gets the new file, the other links keep the old one.
Status replaceFile(const std::string& path, std::string_view bytes);

// --- small text files read and changed whole (the settings and the tuning) ---------------
// Both find the file as the saves do (every folder on the way checked, links only where they
// are trusted) and take a text of at most maxBytes.
enum class TextRead : std::uint8_t {
    read,     // text holds the file
    missing,  // no such file or folder: text is empty
    refused,  // a folder on the way or a link is not to be trusted: the file is not touched
};
struct TextFile {
    TextRead state = TextRead::missing;
    std::string text;
    std::string refusal;  // refused: why
};
// Reads the whole text under a shared lock (where the lock cannot be had, until two reads
// agree), so a rewrite in place is seen before or after, never half-way. Fails when the file
// is not a plain file, unreadable or too large.
Result<TextFile> readTextFile(const std::string& path, std::uintmax_t maxBytes);

// Whether anything has the name: a file, a folder, a device, or a link (a dangling one too).
bool nameTaken(const std::string& path);
// Reads the file whole under an exclusive advisory lock (made empty when missing, its missing
// folders made 0700), lets change edit the text, and writes the result under the same lock
// when it differs: by rename where commitFile would, else in place so that every state a kill
// can leave reads back as the old text or the new. A lock of another program of the user's is
// waited on for at most five seconds, one of another user's not at all. Nothing is written
// when the file cannot be read whole or the result would be larger than maxBytes.
Status updateTextFile(const std::string& path, std::uintmax_t maxBytes, const std::function<void(std::string&)>& change,
                      FileFaults* faults);

// A file that must be new (a numbered screenshot): created exclusively, never through a
// link; on a failed write it is removed again. exists: the name was taken, nothing done.
enum class NewFile : std::uint8_t { written, exists };
Result<NewFile> writeNewFile(const std::string& path, std::string_view bytes);

// --- streamed outputs (demo recording, WAV) -------------------------------------------
// Opened without following a link planted at the name, only as a plain file (an existing
// one is truncated once checked), never a device or a FIFO. On a failed stream the file is
// removed only when this run created it and the name still names it.
struct OutputStream {
    std::FILE* file = nullptr;
    std::string path;
    int folder = -1;       // the checked folder it is in (O_PATH)
    bool created = false;  // this run made the file
    std::uint64_t device = 0;  // the file's identity, to tell it is still the one at the name
    std::uint64_t inode = 0;
};
Status openOutputStream(OutputStream& out, const std::string& path);
// Closes the stream. keep false (the output failed): a file this run created is removed.
// Returns false when the close itself failed.
bool closeOutputStream(OutputStream& out, bool keep);

// --- input files, line by line --------------------------------------------------------
// Reads a plain file of at most maxBytes one line at a time through a fixed buffer, so a
// device or a pipe named by mistake can neither block nor fill the memory, and memory stays
// the size of the longest line. A line is at most kMaxInputLine bytes. Reading allocates
// nothing, so a reader may follow a file while the game runs.
constexpr std::size_t kMaxInputLine = 4096;
class LineReader {
public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    Status open(const std::string& path, std::uintmax_t maxBytes);
    // Lines of text in memory (which must outlive the reader), from its start.
    void openMemory(std::string_view text);
    // The same file or text as other, read from its start with a place of its own.
    Status openCopy(const LineReader& other);
    // Back to the start of the file or text.
    void rewind();
    // The next line without its LF; false at the end of the file or on an error (then
    // state() holds the reason).
    bool next(std::string_view& line);
    const Status& state() const { return state_; }

private:
    bool refill();

    int fd_ = -1;
    std::string_view memory_;
    bool inMemory_ = false;
    Status state_;  // failed: a read or a line too long ended the reading
    bool atEnd_ = false;
    std::uintmax_t maxBytes_ = 0;
    std::uintmax_t remaining_ = 0;  // bytes still allowed
    std::uintmax_t offset_ = 0;     // of the next read
    std::size_t start_ = 0, end_ = 0;
    char buffer_[2 * kMaxInputLine + 2] = {};
};

// A whole small input file (the settings): only a plain file of at most maxBytes, checked on
// the open file.
Result<std::string> readPlainFile(const std::string& path, std::uintmax_t maxBytes);

// Input bytes as they may be shown in a message: control characters, DEL and bytes of 0x80
// and above as \xHH, a backslash as \\; of more than kMaxShownBytes only the first and the last
// half of that are shown, with " … (N bytes left out) … " between them.
constexpr std::size_t kMaxShownBytes = 4096;
std::string shownBytes(std::string_view bytes);

// --- the sequential channel ---------------------------------------------------------
// One channel for the score file. Output is gathered in memory and written at close with
// commitFile, so a failed save leaves the old file. Failures record classic error numbers:
// 53 file not found, 75 path/file access error, 61 disk full, 52 bad file number (no file
// open), 54 bad file mode.
struct FileState {
    std::FILE* handle = nullptr;  // input
    bool writing = false;
    bool failed = false;  // a step of the current output failed
    std::string path;     // as named
    SaveTarget target;    // output
    std::string pending;  // output gathered until close
    std::string why;      // the reason the last output failed
    FileFaults* faults = nullptr;  // tests only
};

bool openForInput(Runtime& rt, const std::string& path);
bool openForOutput(Runtime& rt, const std::string& path);
// Reads one line without its CR LF (LF alone also ends a line). False at end of file.
// A longer line keeps its first kMaxLineLength characters; the rest is read and dropped.
constexpr std::size_t kMaxLineLength = 4096;
bool readLine(Runtime& rt, std::string& line);
bool atEndOfFile(Runtime& rt);
void writeLine(Runtime& rt, std::string_view text);  // adds CR LF
// Closes the file; for output, writes it whole with commitFile. Returns false (and
// records the error, with the reason in rt.files.why) when any step of the output failed.
bool closeFile(Runtime& rt);

}  // namespace platform
