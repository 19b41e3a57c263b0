// Safe output files, bounded input lines and the score file's sequential channel.
#include "platform/files.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include "platform/runtime.hpp"

namespace platform {

namespace {

// Links followed while resolving a save target, as the kernel's own limit.
constexpr int kMaxLinks = 40;
// A file rewritten in place keeps its old content in memory to put it back: the score file
// is a few dozen bytes, so anything much larger is not rewritten.
constexpr off_t kMaxRewriteBytes = 1 << 20;
// Output gathered by the channel; far more than five lines of scores.
constexpr std::size_t kMaxPendingBytes = 1 << 20;

bool injected(FileFaults* faults, FileStep step) { return faults != nullptr && faults->fail(step); }

std::string reasonOf(int e) { return std::strerror(e); }

// The folder part of a path ("." for a bare name) and the last name in it.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}
std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The kernel's rule for links and files in sticky world-writable folders (such as /tmp):
// only the user's own, or the folder owner's, are trusted there.
bool trustedIn(const struct stat& folder, uid_t owner) {
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || owner == ::geteuid() || owner == folder.st_uid;
}

// Kernel file systems whose names are views of the system, not files to replace.
bool onSystemView(const std::string& folder) {
#ifdef __linux__
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return false;
    return fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC;
#else
    (void)folder;  // the browser's file system has no such views
    return false;
#endif
}

// Renames within a folder only while the new name is free.
int renameIfFree(int folder, const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    return ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
#else
    // The browser's file system: no other process can take the name between the two steps.
    struct stat st {};
    if (::fstatat(folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(folder, from, folder, to);
#endif
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder, not a plain file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a plain file";
    if (S_ISFIFO(mode)) return "a FIFO, not a plain file";
    return "not a plain file";
}

bool writeAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

// --- the temporary file beside a target, removed on SIGINT, SIGTERM and SIGHUP -----------
// The handler may only touch these plain statics: it unlinks the name and re-raises the
// signal under the disposition that was in place before.
constexpr std::array<int, 3> kCleanupSignals = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t gTempArmed = 0;
int gTempFolder = -1;
char gTempName[NAME_MAX + 1] = {};
struct sigaction gPrevious[kCleanupSignals.size()];

void removeTempAndReraise(int sig) {
    const int saved = errno;
    if (gTempArmed != 0) {
        ::unlinkat(gTempFolder, gTempName, 0);
        gTempArmed = 0;
    }
    for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) {
        if (kCleanupSignals[i] == sig) ::sigaction(sig, &gPrevious[i], nullptr);
    }
    errno = saved;
    ::raise(sig);  // delivered under the old disposition once this handler returns
}

// Blocks the cleanup signals in this thread for its lifetime: creating or renaming the
// temporary file and arming or disarming its cleanup happen as one step.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kCleanupSignals) sigaddset(&set, s);
        ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

// The new file beside the target, from creation to rename or removal.
class TempFile {
public:
    TempFile(int folder, const std::string& targetName) : folder_(folder) {
        // <name>.<pid>.<n>.tmp, the name shortened so the whole stays within NAME_MAX.
        static unsigned counter = 0;
        std::string suffix(1, '.');
        suffix += std::to_string(::getpid());
        suffix += '.';
        suffix += std::to_string(++counter);
        suffix += ".tmp";
        name_.assign(targetName, 0, NAME_MAX - suffix.size());
        name_ += suffix;
    }
    ~TempFile() { discard(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates the file exclusively (never an existing name, never through a link).
    bool create(mode_t mode) {
        SignalsHeld held;
        fd_ = ::openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ < 0) return false;
        std::memcpy(gTempName, name_.c_str(), name_.size() + 1);
        gTempFolder = folder_;
        struct sigaction act {};
        act.sa_handler = removeTempAndReraise;
        sigemptyset(&act.sa_mask);
        for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) ::sigaction(kCleanupSignals[i], &act, &gPrevious[i]);
        gTempArmed = 1;
        armed_ = true;
        return true;
    }
    int fd() const { return fd_; }
    // Closes the descriptor; false when the close reported an error.
    bool close() {
        if (fd_ < 0) return true;
        const bool ok = ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }
    // Renames over target (a new target: only while the name is still free).
    bool renameTo(const std::string& target, bool replace) {
        SignalsHeld held;
        const int r = replace ? ::renameat(folder_, name_.c_str(), folder_, target.c_str())
                              : renameIfFree(folder_, name_.c_str(), target.c_str());
        if (r != 0) return false;
        disarm();
        return true;
    }
    void discard() {
        close();
        if (!armed_) return;
        SignalsHeld held;
        ::unlinkat(folder_, name_.c_str(), 0);
        disarm();
    }

private:
    void disarm() {
        if (!armed_) return;
        gTempArmed = 0;
        for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) ::sigaction(kCleanupSignals[i], &gPrevious[i], nullptr);
        armed_ = false;
    }

    int folder_;
    int fd_ = -1;
    bool armed_ = false;
    std::string name_;
};

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    bool closeChecked() {
        const bool ok = ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    int fd_;
};

struct Failure {
    std::string& why;
    int& errnoOut;
    bool operator()(std::string reason, int e = 0) const {
        why = std::move(reason);
        errnoOut = e;
        return false;
    }
    bool fromErrno(const std::string& what) const {
        const int e = errno;
        return (*this)(what + ": " + reasonOf(e), e);
    }
};

// Rewrites fd's content in place; on failure puts the old content back.
bool rewriteInPlace(int fd, const struct stat& st, std::string_view bytes, FileFaults* faults, const Failure& fail) {
    if (st.st_size > kMaxRewriteBytes) return fail("too large to rewrite in place", EFBIG);
    std::string old(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < old.size()) {
        const ssize_t n = ::pread(fd, old.data() + got, old.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail.fromErrno("cannot read the old content");
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    old.resize(got);
    // setuid and setgid are never kept on a file the program wrote.
    if ((st.st_mode & (S_ISUID | S_ISGID)) != 0) ::fchmod(fd, st.st_mode & 01777);

    int e = 0;
    std::string step;
    if (injected(faults, FileStep::rewrite)) {
        writeAllAt(fd, bytes.substr(0, bytes.size() / 2), 0);  // a write that stops half-way
        e = ENOSPC;
        step = "cannot rewrite the file";
    } else if (!writeAllAt(fd, bytes, 0) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
        e = errno;
        step = "cannot rewrite the file";
    } else if (injected(faults, FileStep::flush)) {
        e = EIO;
        step = "cannot sync the file";
    } else if (::fsync(fd) != 0) {
        e = errno;
        step = "cannot sync the file";
    } else {
        return true;
    }
    std::string reason = step + ": " + reasonOf(e);
    const bool restored = !injected(faults, FileStep::restore) && writeAllAt(fd, old, 0) &&
                          ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 && ::fsync(fd) == 0;
    reason += restored ? "; the old content is back" : "; the old content could not be put back";
    return fail(std::move(reason), e);
}

// Writes a new file beside the target and renames it over. False with fellBack true when
// the folder refused the new file, it could not take the target's owner and group, or the
// target cannot be renamed over (a mount point): the caller then rewrites in place.
bool replaceByRename(int folder, const std::string& name, const struct stat* existing, std::string_view bytes,
                     FileFaults* faults, const Failure& fail, bool& fellBack) {
    fellBack = false;
    TempFile temp(folder, name);
    if (injected(faults, FileStep::create) || !temp.create(existing ? 0600 : 0666)) {
        if (existing) {
            fellBack = true;
            return false;
        }
        return fail.fromErrno("cannot create the file");
    }
    if (existing) {
        // The rename must keep the owner and group: only root may give them away.
        struct stat mine {};
        if (::fstat(temp.fd(), &mine) != 0 ||
            ((mine.st_uid != existing->st_uid || mine.st_gid != existing->st_gid) &&
             ::fchown(temp.fd(), existing->st_uid, existing->st_gid) != 0)) {
            fellBack = true;
            return false;
        }
        ::fchmod(temp.fd(), existing->st_mode & 0777);
    }
    if (injected(faults, FileStep::flush)) return fail("cannot write the file: " + reasonOf(ENOSPC), ENOSPC);
    if (!writeAllAt(temp.fd(), bytes, 0) || ::fsync(temp.fd()) != 0) return fail.fromErrno("cannot write the file");
    if (injected(faults, FileStep::close)) return fail("cannot close the file: " + reasonOf(EIO), EIO);
    if (!temp.close()) return fail.fromErrno("cannot close the file");
    if (injected(faults, FileStep::rename)) return fail("cannot rename the file: " + reasonOf(EACCES), EACCES);
    if (!temp.renameTo(name, existing != nullptr)) {
        // A file mounted on its own (a container's bind mount) cannot be renamed over, but
        // can be rewritten.
        if (existing && (errno == EBUSY || errno == EXDEV)) {
            fellBack = true;
            return false;
        }
        return fail.fromErrno("cannot rename the file");
    }
    ::fsync(folder);  // best effort: the rename itself is durable on the next sync anyway
    return true;
}

}  // namespace

bool resolveSaveTarget(const std::string& path, SaveTarget& target, std::string& why, int& errnoOut) {
    const Failure fail{why, errnoOut};
    if (path.empty()) return fail("the file name is empty", ENOENT);
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) return fail.fromErrno("cannot reach the file");
            const std::string folder = folderOf(current);
            struct stat fs {};
            if (::stat(folder.c_str(), &fs) != 0) return fail.fromErrno("cannot reach the folder");
            if (!S_ISDIR(fs.st_mode)) return fail("the folder is not a folder", ENOTDIR);
            if (onSystemView(folder)) return fail("a name under /proc or /sys, not a plain file", EPERM);
            target.path = current;
            target.exists = false;
            return true;
        }
        if (S_ISLNK(st.st_mode)) {
            const std::string folder = folderOf(current);
            struct stat fs {};
            if (::stat(folder.c_str(), &fs) != 0) return fail.fromErrno("cannot reach the folder");
            if (!trustedIn(fs, st.st_uid)) return fail("a link of another user's in a shared folder", EPERM);
            std::string to(PATH_MAX, '\0');
            const ssize_t n = ::readlink(current.c_str(), to.data(), to.size());
            if (n < 0) return fail.fromErrno("cannot read the link");
            if (static_cast<std::size_t>(n) >= to.size()) return fail("a link too long to follow", ENAMETOOLONG);
            to.resize(static_cast<std::size_t>(n));
            current = (!to.empty() && to[0] == '/') ? to : folder + "/" + to;
            continue;
        }
        if (!S_ISREG(st.st_mode)) return fail(kindOf(st.st_mode), EPERM);
        if (onSystemView(folderOf(current))) return fail("a file under /proc or /sys, not a plain file", EPERM);
        target.path = current;
        target.exists = true;
        return true;
    }
    return fail("too many links", ELOOP);
}

bool commitFile(const SaveTarget& target, std::string_view bytes, FileFaults* faults, std::string& why,
                int& errnoOut) {
    const Failure fail{why, errnoOut};
    const std::string name = nameOf(target.path);
    Fd folder(::open(folderOf(target.path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return fail.fromErrno("cannot reach the folder");
    if (!target.exists) {
        bool fellBack = false;
        return replaceByRename(folder.get(), name, nullptr, bytes, faults, fail, fellBack);
    }
    // The file checked, opened without following a link that may have appeared since.
    Fd file(::openat(folder.get(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return fail.fromErrno("cannot open the file");
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return fail.fromErrno("cannot open the file");
    if (!S_ISREG(st.st_mode)) return fail(kindOf(st.st_mode), EPERM);
    if (st.st_nlink == 1) {
        bool fellBack = false;
        if (replaceByRename(folder.get(), name, &st, bytes, faults, fail, fellBack)) return true;
        if (!fellBack) return false;
    }
    if (!rewriteInPlace(file.get(), st, bytes, faults, fail)) return false;
    if (!file.closeChecked()) return fail.fromErrno("cannot close the file");
    return true;
}

bool replaceFile(const std::string& path, std::string_view bytes, std::string& why) {
    SaveTarget target;
    int e = 0;
    return resolveSaveTarget(path, target, why, e) && commitFile(target, bytes, nullptr, why, e);
}

NewFile writeNewFile(const std::string& path, std::string_view bytes, std::string& why) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (errno == EEXIST) return NewFile::exists;
        why = reasonOf(errno);
        return NewFile::failed;
    }
    if (writeAllAt(fd.get(), bytes, 0) && fd.closeChecked()) return NewFile::written;
    why = reasonOf(errno);
    ::unlink(path.c_str());  // this run made it a moment ago
    return NewFile::failed;
}

// --- streamed outputs ---------------------------------------------------------------

bool openOutputStream(OutputStream& out, const std::string& path, std::string& why) {
    closeOutputStream(out, true);
    if (path.empty()) {
        why = "the file name is empty";
        return false;
    }
    const int common = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool created = true;
    Fd fd(::open(path.c_str(), common | O_CREAT | O_EXCL, 0666));
    if (fd.get() < 0 && errno == EEXIST) {
        created = false;
        fd = Fd(::open(path.c_str(), common));
    }
    if (fd.get() < 0) {
        const int e = errno;
        struct stat there {};
        if (::lstat(path.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
            why = S_ISLNK(there.st_mode) ? "a link, not a plain file" : kindOf(there.st_mode);
        } else {
            why = reasonOf(e);
        }
        return false;
    }
    auto refuse = [&](std::string reason) {
        why = std::move(reason);
        if (created) ::unlink(path.c_str());  // made a moment ago by this run
        return false;
    };
    struct stat st {};
    struct stat folder {};
    if (::fstat(fd.get(), &st) != 0 || ::stat(folderOf(path).c_str(), &folder) != 0) return refuse(reasonOf(errno));
    if (!S_ISREG(st.st_mode)) return refuse(kindOf(st.st_mode));
    if (!created && !trustedIn(folder, st.st_uid)) return refuse("a file of another user's in a shared folder");
    if ((!created && ::ftruncate(fd.get(), 0) != 0) || ::fcntl(fd.get(), F_SETFL, 0) != 0)
        return refuse(reasonOf(errno));
    std::FILE* file = ::fdopen(fd.get(), "wb");
    if (!file) return refuse(reasonOf(errno));
    fd.release();  // the stream owns the descriptor now
    out.file = file;
    out.path = path;
    out.created = created;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    return true;
}

bool closeOutputStream(OutputStream& out, bool keep) {
    if (!out.file) return true;
    const bool ok = std::fclose(out.file) == 0;
    out.file = nullptr;
    if ((!keep || !ok) && out.created) {
        // Only the file this run made, and only while the name still names it.
        struct stat st {};
        if (::lstat(out.path.c_str(), &st) == 0 && st.st_dev == out.device && st.st_ino == out.inode)
            ::unlink(out.path.c_str());
    }
    out.created = false;
    return ok;
}

// --- input lines ----------------------------------------------------------------------

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool LineReader::open(const std::string& path, std::uintmax_t maxBytes, std::string& why) {
    // Non-blocking, so a FIFO named by mistake is refused rather than waited on.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        why = reasonOf(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        why = reasonOf(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a plain file";
        return false;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        why = "larger than " + (maxBytes >= (1u << 20) ? std::to_string(maxBytes >> 20) + " MiB"
                                                       : std::to_string(maxBytes) + " bytes");
        return false;
    }
    remaining_ = maxBytes;
    return true;
}

bool LineReader::refill() {
    if (start_ > 0) {
        std::memmove(buffer_, buffer_ + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    const std::size_t room = sizeof buffer_ - end_;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uintmax_t>(room, remaining_ + 1));
    ssize_t n;
    do {
        n = ::read(fd_, buffer_ + end_, want);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        failed_ = true;
        why_ = "read error: " + reasonOf(errno);
        return false;
    }
    if (n == 0) return false;
    if (static_cast<std::uintmax_t>(n) > remaining_) {  // the file grew past the limit while read
        failed_ = true;
        why_ = "grew larger than the limit while read";
        return false;
    }
    end_ += static_cast<std::size_t>(n);
    remaining_ -= static_cast<std::uintmax_t>(n);
    return true;
}

bool LineReader::next(std::string_view& line, std::string& why) {
    if (fd_ < 0 || failed_) return false;
    std::size_t scanned = start_;
    for (;;) {
        const void* nl = std::memchr(buffer_ + scanned, '\n', end_ - scanned);
        if (nl != nullptr) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_);
            if (at - start_ > kMaxInputLine) break;
            line = std::string_view(buffer_ + start_, at - start_);
            start_ = at + 1;
            return true;
        }
        if (end_ - start_ > kMaxInputLine) break;
        if (atEnd_) {
            if (start_ == end_) return false;
            line = std::string_view(buffer_ + start_, end_ - start_);
            start_ = end_;
            return true;
        }
        scanned = end_ - start_;  // after the move to the front
        if (!refill()) {
            if (failed_) {
                why = why_;
                return false;
            }
            atEnd_ = true;
            scanned = start_;
        } else {
            scanned = start_ + scanned;
        }
    }
    failed_ = true;
    why = "line longer than " + std::to_string(kMaxInputLine) + " bytes";
    return false;
}

bool readPlainFile(const std::string& path, std::uintmax_t maxBytes, std::string& text, std::string& why) {
    text.clear();
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        why = reasonOf(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a plain file";
        return false;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = "read error: " + reasonOf(errno);
            return false;
        }
        if (n == 0) return true;
        if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
            why = "larger than " + std::to_string(maxBytes) + " bytes";
            return false;
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string shownBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c >= 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15u];
        } else {
            out += ch;
        }
    }
    return out;
}

// --- the sequential channel ---------------------------------------------------------

namespace {

std::int16_t errorFromErrno(int e) {
    if (e == ENOSPC || e == EDQUOT) return err::diskFull;
    return err::pathFileAccess;
}

void resetFile(FileState& f) {
    f.handle = nullptr;
    f.writing = false;
    f.failed = false;
    f.path.clear();
    f.target = SaveTarget{};
    f.pending.clear();
}

// Marks the output file as failed; the first error of a file is the one recorded.
void failOutput(Runtime& rt, std::int16_t error, std::string why) {
    if (!rt.files.failed) {
        trap(rt, error);
        rt.files.why = std::move(why);
    }
    rt.files.failed = true;
}

}  // namespace

bool openForInput(Runtime& rt, const std::string& path) {
    FileState& f = rt.files;
    // One channel: an open file is closed first, as the score file's callers expect.
    if (f.handle || f.writing) closeFile(rt);
    if (injected(f.faults, FileStep::open)) {
        trap(rt, err::pathFileAccess);
        return false;
    }
    // Only plain files: a device or a pipe could block or never end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        trap(rt, errno == ENOENT ? err::fileNotFound : err::pathFileAccess);
        return false;
    }
    struct stat st {};
    std::FILE* h = nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (h = ::fdopen(fd, "rb")) == nullptr) {
        ::close(fd);
        trap(rt, err::pathFileAccess);
        return false;
    }
    resetFile(f);
    f.handle = h;
    f.path = path;
    return true;
}

bool openForOutput(Runtime& rt, const std::string& path) {
    FileState& f = rt.files;
    if (f.handle || f.writing) closeFile(rt);
    f.why.clear();
    if (injected(f.faults, FileStep::open)) {
        f.why = "cannot open the file";
        trap(rt, err::pathFileAccess);
        return false;
    }
    SaveTarget target;
    int e = 0;
    if (!resolveSaveTarget(path, target, f.why, e)) {
        trap(rt, errorFromErrno(e));
        return false;
    }
    // An existing file that may not be written keeps its content, as a failed open for
    // output would.
    if (target.exists && ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
        f.why = reasonOf(errno);
        trap(rt, err::pathFileAccess);
        return false;
    }
    resetFile(f);
    f.writing = true;
    f.path = path;
    f.target = std::move(target);
    return true;
}

bool readLine(Runtime& rt, std::string& line) {
    FileState& f = rt.files;
    line.clear();
    if (!f.handle && !f.writing) {
        trap(rt, err::badFileNumber);
        return false;
    }
    if (f.writing) {
        trap(rt, err::badFileMode);
        return false;
    }
    int c = std::getc(f.handle);
    if (c == EOF) return false;
    // A line longer than any the game writes keeps its first kMaxLineLength characters;
    // the rest is read and dropped, so a huge or endless file cannot exhaust memory.
    while (c != EOF && c != '\n') {
        if (line.size() < kMaxLineLength) line.push_back(static_cast<char>(c));
        c = std::getc(f.handle);
    }
    if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool atEndOfFile(Runtime& rt) {
    FileState& f = rt.files;
    if (!f.handle && !f.writing) {
        trap(rt, err::badFileNumber);
        return true;
    }
    if (f.writing) return true;
    const int c = std::getc(f.handle);
    if (c == EOF) return true;
    std::ungetc(c, f.handle);
    return false;
}

void writeLine(Runtime& rt, std::string_view text) {
    FileState& f = rt.files;
    if (!f.handle && !f.writing) {
        trap(rt, err::badFileNumber);
        return;
    }
    if (!f.writing) {
        trap(rt, err::badFileMode);
        return;
    }
    if (f.failed) return;  // the file will not replace the target; the error is recorded
    if (injected(f.faults, FileStep::writeLine) || f.pending.size() + text.size() + 2 > kMaxPendingBytes) {
        failOutput(rt, err::diskFull, "cannot write the file: " + reasonOf(ENOSPC));
        return;
    }
    f.pending.append(text);
    f.pending += "\r\n";
}

bool closeFile(Runtime& rt) {
    FileState& f = rt.files;
    // Closing with nothing open does nothing, as the classic close of all files.
    if (!f.handle && !f.writing) return true;
    if (!f.writing) {
        std::fclose(f.handle);
        resetFile(f);
        return true;
    }
    if (!f.failed) {
        std::string why;
        int e = 0;
        if (!commitFile(f.target, f.pending, f.faults, why, e)) failOutput(rt, errorFromErrno(e), std::move(why));
    }
    const bool ok = !f.failed;
    resetFile(f);
    return ok;
}

}  // namespace platform
