// Streamed outputs (demo recording, WAV), bounded input lines, whole small inputs, and input
// bytes as a message may show them.
#include "files/file_steps.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using namespace file_steps;

// --- streamed outputs ---------------------------------------------------------------

Status openOutputStream(OutputStream& out, const std::string& path) {
    // A stream still open in out is closed and its file kept before the fields are reused;
    // otherwise its FILE and folder descriptor would be lost.
    closeOutputStream(out, true);
    Fd folder;
    struct stat folderState {};
    const std::string name = nameOf(path);
    if (path.empty() || name.empty()) return failure("the file name is empty");
    ZARN3D_TRY(walkToFolder(folderOf(path), false, folder, folderState));
    const int common = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool created = true;
    // The exclusive create tells a new file from one already there, and created carries that
    // answer to every later cleanup. The second open has no O_CREAT, so a name that vanishes in
    // between is an error.
    Fd fd(::openat(folder.get(), name.c_str(), common | O_CREAT | O_EXCL, 0666));
    if (fd.get() < 0 && errno == EEXIST) {
        created = false;
        fd = Fd(::openat(folder.get(), name.c_str(), common));
    }
    if (fd.get() < 0) {
        // Saved because fstatat may overwrite errno before the reason is built.
        const int openErrno = errno;
        struct stat there {};
        if (::fstatat(folder.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(there.st_mode))
            return failure(S_ISLNK(there.st_mode) ? "a link, not a plain file" : kindOf(there.st_mode));
        return failure(reasonOf(openErrno));
    }
    auto refuse = [&](std::string reason) {
        if (created) ::unlinkat(folder.get(), name.c_str(), 0);  // made a moment ago by this run
        return failure(std::move(reason));
    };
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return refuse(reasonOf(errno));
    if (!S_ISREG(st.st_mode)) return refuse(kindOf(st.st_mode));
    if (!created && !trustedIn(folderState, st.st_uid)) return refuse("a file of another user's in a shared folder");
    // Emptying waits until the type and owner checks have passed, which is why O_TRUNC is not
    // among the open flags: a refused file keeps its content. F_SETFL with 0 then clears
    // O_NONBLOCK for ordinary blocking writes.
    if ((!created && ::ftruncate(fd.get(), 0) != 0) || ::fcntl(fd.get(), F_SETFL, 0) != 0)
        return refuse(reasonOf(errno));
    std::FILE* file = ::fdopen(fd.get(), "wb");
    if (!file) return refuse(reasonOf(errno));
    fd.release();  // the stream owns the descriptor now
    out.file = file;
    out.path = path;
    // The open folder, with the device and inode below, lets closeOutputStream find and identify
    // the file even if the folder has been moved meanwhile.
    out.folder = folder.release();
    out.created = created;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    return {};
}

// Closing flushes buffered output, so a late write error can first show here. A failed close
// removes a file this run created even when keep is set; a file that existed before stays in
// either case. With nothing open it returns true, so a repeated call is harmless.
bool closeOutputStream(OutputStream& out, bool keep) {
    if (!out.file) return true;
    const bool ok = std::fclose(out.file) == 0;
    out.file = nullptr;
    if ((!keep || !ok) && out.created) {
        // Only the file this run made, and only while the name still names it.
        const std::string name = nameOf(out.path);
        struct stat st {};
        if (::fstatat(out.folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == out.device &&
            st.st_ino == out.inode)
            ::unlinkat(out.folder, name.c_str(), 0);
    }
    if (out.folder >= 0) ::close(out.folder);
    out.folder = -1;
    out.created = false;
    return ok;
}

// --- input lines ----------------------------------------------------------------------

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

Status LineReader::open(const std::string& path, std::uintmax_t maxBytes) {
    // Non-blocking, so a FIFO named by mistake is refused rather than waited on.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return failure(reasonOf(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return failure(reasonOf(errno));
    if (!S_ISREG(st.st_mode)) return failure("not a plain file");
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return failure("larger than " + sizeLimitText(maxBytes));
    maxBytes_ = maxBytes;
    rewind();
    return {};
}

// The duplicated descriptor shares its file position with the other reader's, but refill reads
// with pread at its own offset_, so neither reader moves the other.
Status LineReader::openCopy(const LineReader& other) {
    inMemory_ = other.inMemory_;
    memory_ = other.memory_;
    maxBytes_ = other.maxBytes_;
    if (other.fd_ >= 0) {
        fd_ = ::fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) return failure(reasonOf(errno));
    }
    rewind();
    return {};
}

// Moves the unread bytes to the front and reads more behind them: with start_ 100 and end_ 130, 30
// bytes move and the read lands at index 30. False means end of input, a full buffer or an error;
// only an error sets state_ here.
bool LineReader::refill() {
    if (inMemory_) return false;  // the whole text is the first "buffer"
    if (start_ > 0) {
        std::memmove(buffer_, buffer_ + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    const std::size_t room = sizeof buffer_ - end_;
    // Asks for one byte beyond the allowance to tell a file ending exactly at the limit from one
    // that grew. With remaining_ 0 it asks for 1 byte: getting none is the end, getting one is a
    // failure.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uintmax_t>(room, remaining_ + 1));
    ssize_t n;
    do {
        n = ::pread(fd_, buffer_ + end_, want, static_cast<off_t>(offset_));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        state_ = failure("read error: " + reasonOf(errno));
        return false;
    }
    if (n == 0) return false;
    if (static_cast<std::uintmax_t>(n) > remaining_) {  // the file grew past the limit while read
        state_ = failure("grew larger than the limit while read");
        return false;
    }
    end_ += static_cast<std::size_t>(n);
    offset_ += static_cast<std::uintmax_t>(n);
    remaining_ -= static_cast<std::uintmax_t>(n);
    return true;
}

Result<std::string> readPlainFile(const std::string& path, std::uintmax_t maxBytes) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return failure(reasonOf(errno));
    if (!S_ISREG(st.st_mode)) return failure("not a plain file");
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failure("read error: " + reasonOf(errno));
        if (n == 0) return text;
        // Counts bytes actually read rather than st_size, so a file growing meanwhile is still
        // bounded. With maxBytes 5000, chunks of 4096 and 904 pass, while 4096 and 905 are refused
        // before the append.
        if (text.size() + static_cast<std::size_t>(n) > maxBytes)
            return failure("larger than " + std::to_string(maxBytes) + " bytes");
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace platform
