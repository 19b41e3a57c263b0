// Whole files replaced safely: a new file beside the target renamed over it (its temporary
// name removed on a signal, stale ones of earlier runs cleaned up), or a rewrite in place that
// puts the old content back when it fails; and files that must be new.
#include "files/file_steps.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <array>
#include <csignal>
#include <cstdint>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>
#include <pthread.h>
#include <time.h>

namespace platform::file_steps {

namespace {

// A file rewritten in place keeps its old content in memory to put it back: the score file
// is a few dozen bytes, so anything much larger is not rewritten.
constexpr off_t kMaxRewriteBytes = 1 << 20;

// Renames within a folder only while the new name is free.
int renameIfFree(int folder, const char* from, const char* to) {
#if __linux__
    return ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
#elif __EMSCRIPTEN__
    // The browser's file system: no other process can take the name between the two steps.
    struct stat st {};
    if (::fstatat(folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(folder, from, folder, to);
#else
#error "no rename that keeps an existing name on this system"
#endif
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

// The new file beside a target is named <target>.<pid>.<16 hex digits>.tmp, the target's
// name shortened so the whole stays within NAME_MAX; names of that shape are the program's.
constexpr std::string_view kTempSuffix = ".tmp";
// A leftover of that shape older than this is an interrupted save of an earlier run.
constexpr time_t kStaleTempSeconds = 24 * 60 * 60;
// Names tried before the folder is taken to refuse new files.
constexpr int kTempNameTries = 64;

std::string tempPrefix(const std::string& targetName, std::size_t suffixLength) {
    return targetName.substr(0, std::min(targetName.size(), NAME_MAX - suffixLength));
}

// A name no earlier try (of this run or another process with the same pid) is likely to hold.
std::string freshTempName(const std::string& targetName) {
    static std::uint64_t counter = 0;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mix = (static_cast<std::uint64_t>(now.tv_sec) << 30) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                        (++counter * 0x9E3779B97F4A7C15ull) ^ reinterpret_cast<std::uintptr_t>(&counter);
    mix ^= mix >> 29;
    mix *= 0xBF58476D1CE4E5B9ull;
    mix ^= mix >> 32;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string suffix(1, '.');
    suffix += std::to_string(::getpid());
    suffix += '.';
    for (int shift = 60; shift >= 0; shift -= 4) suffix += kHex[(mix >> shift) & 15u];
    suffix += kTempSuffix;
    return tempPrefix(targetName, suffix.size()) + suffix;
}

// The process id in name when it is exactly a temporary name freshTempName makes for
// targetName (the target's name cut as it cuts it, a dot, a process id, a dot, sixteen
// lower-case hex digits, the suffix); 0 when it is not.
pid_t tempNamePid(std::string_view name, const std::string& targetName) {
    constexpr std::size_t kHexDigits = 16;
    if (name.size() <= kTempSuffix.size() + kHexDigits + 3 || name.substr(name.size() - kTempSuffix.size()) != kTempSuffix)
        return 0;
    std::string_view body = name.substr(0, name.size() - kTempSuffix.size());
    const std::string_view hex = body.substr(body.size() - kHexDigits);
    if (!std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return 0;
    body.remove_suffix(kHexDigits);
    if (body.back() != '.') return 0;
    body.remove_suffix(1);
    const std::size_t dot = body.rfind('.');
    if (dot == std::string_view::npos) return 0;
    const std::string_view digits = body.substr(dot + 1);
    if (digits.empty() || digits.size() > 10 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const unsigned long long pid = std::stoull(std::string(digits));
    if (pid > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max())) return 0;
    const std::size_t suffixLength = name.size() - dot;
    if (body.substr(0, dot) != tempPrefix(targetName, suffixLength)) return 0;
    return static_cast<pid_t>(pid);
}

// Whether a process with this id runs (or may run: one of another user's) on this system.
bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Removes the user's own leftovers of saves of targetName: plain files with one link, of a
// temporary name of the program's, left by a process that has ended or older than a day.
void removeStaleTemps(int folder, const std::string& targetName) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    while (const struct dirent* entry = ::readdir(dir)) {
        const pid_t pid = tempNamePid(entry->d_name, targetName);
        if (pid == 0) continue;
        struct stat st {};
        if (::fstatat(listing, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) continue;
        const bool old = now.tv_sec - st.st_mtime >= kStaleTempSeconds;
        if (old || (pid != ::getpid() && !processRuns(pid))) ::unlinkat(listing, entry->d_name, 0);
    }
    ::closedir(dir);
}

// The new file beside the target, from creation to its rename or removal. On Linux it is
// made without a name (O_TMPFILE) where the file system allows, and given the target's name
// (or, to replace a file, a temporary name for the moment of the rename) only once written,
// so a kill while it is written leaves nothing.
class TempFile {
public:
    TempFile(int folder, const std::string& targetName) : folder_(folder), target_(targetName) {}
    ~TempFile() { discard(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates the file (never an existing name, never through a link).
    bool create(mode_t mode) {
#if __linux__
        if (::access("/proc/self/fd", X_OK) == 0) {
            fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            if (fd_ >= 0) {
                unnamed_ = true;
                return true;
            }
        }
#elif __EMSCRIPTEN__
        // The browser's file system has no unnamed files: the temporary name is used.
#else
#error "no temporary files on this system"
#endif
        for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
            SignalsHeld held;
            name_ = freshTempName(target_);
            fd_ = ::openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd_ >= 0) {
                arm();
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }
    int fd() const { return fd_; }
    // Closes the descriptor (an unnamed file's once it has its name); false when the close
    // reported an error.
    bool close() {
        if (fd_ < 0 || (unnamed_ && !linked_)) return true;
        const bool ok = ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }
    // Puts the written, closed file at the target's name: over the file there when replace
    // is set, else only while the name is still free.
    bool publish(bool replace) {
        if (unnamed_) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            bool linked = false;
            if (!replace) {
                linked = ::linkat(AT_FDCWD, self.c_str(), folder_, target_.c_str(), AT_SYMLINK_FOLLOW) == 0;
            } else {
                for (int attempt = 0; attempt < kTempNameTries && !linked; ++attempt) {
                    SignalsHeld held;
                    name_ = freshTempName(target_);
                    linked = ::linkat(AT_FDCWD, self.c_str(), folder_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0;
                    if (linked) arm();
                    if (!linked && errno != EEXIST) break;
                }
            }
            const int saved = errno;
            linked_ = true;
            const bool closed = close();
            errno = saved;
            if (!linked) return false;
            if (!closed) return false;
            if (!replace) return true;
        }
        SignalsHeld held;
        const int r = replace ? ::renameat(folder_, name_.c_str(), folder_, target_.c_str())
                              : renameIfFree(folder_, name_.c_str(), target_.c_str());
        if (r != 0) return false;
        disarm();
        return true;
    }
    void discard() {
        linked_ = true;
        close();
        if (!armed_) return;
        SignalsHeld held;
        ::unlinkat(folder_, name_.c_str(), 0);
        disarm();
    }

private:
    // The name is removed on SIGINT, SIGTERM and SIGHUP until disarmed. Signals held.
    void arm() {
        std::memcpy(gTempName, name_.c_str(), name_.size() + 1);
        gTempFolder = folder_;
        struct sigaction act {};
        act.sa_handler = removeTempAndReraise;
        sigemptyset(&act.sa_mask);
        for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) ::sigaction(kCleanupSignals[i], &act, &gPrevious[i]);
        gTempArmed = 1;
        armed_ = true;
    }
    void disarm() {
        if (!armed_) return;
        gTempArmed = 0;
        for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) ::sigaction(kCleanupSignals[i], &gPrevious[i], nullptr);
        armed_ = false;
    }

    int folder_;
    std::string target_;
    int fd_ = -1;
    bool unnamed_ = false;
    bool linked_ = false;  // an unnamed file's descriptor may close
    bool armed_ = false;
    std::string name_;
};

// Rewrites fd's content in place; on failure puts the old content back.
Status rewriteInPlace(int fd, const struct stat& st, std::string_view bytes, FileFaults* faults) {
    if (st.st_size > kMaxRewriteBytes) return fault("too large to rewrite in place", EFBIG);
    std::string old(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < old.size()) {
        const ssize_t n = ::pread(fd, old.data() + got, old.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errnoFault("cannot read the old content");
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
        return {};
    }
    std::string reason = step + ": " + reasonOf(e);
    const bool restored = !injected(faults, FileStep::restore) && writeAllAt(fd, old, 0) &&
                          ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 && ::fsync(fd) == 0;
    reason += restored ? "; the old content is back" : "; the old content could not be put back";
    return fault(std::move(reason), e);
}

}  // namespace

Result<Replaced> replaceByRename(int folder, const std::string& name, const struct stat* existing,
                                 std::string_view bytes, FileFaults* faults) {
    removeStaleTemps(folder, name);
    TempFile temp(folder, name);
    if (injected(faults, FileStep::create) || !temp.create(existing ? 0600 : 0666)) {
        if (existing) return Replaced::fellBack;
        return errnoFault("cannot create the file");
    }
    if (existing) {
        // The rename must keep the owner and group: only root may give them away.
        struct stat mine {};
        if (::fstat(temp.fd(), &mine) != 0 ||
            ((mine.st_uid != existing->st_uid || mine.st_gid != existing->st_gid) &&
             ::fchown(temp.fd(), existing->st_uid, existing->st_gid) != 0))
            return Replaced::fellBack;
        ::fchmod(temp.fd(), existing->st_mode & 0777);
    }
    if (injected(faults, FileStep::flush)) return fault("cannot write the file: " + reasonOf(ENOSPC), ENOSPC);
    if (!writeAllAt(temp.fd(), bytes, 0) || ::fsync(temp.fd()) != 0) return errnoFault("cannot write the file");
    if (injected(faults, FileStep::close)) return fault("cannot close the file: " + reasonOf(EIO), EIO);
    if (!temp.close()) return errnoFault("cannot close the file");
    if (injected(faults, FileStep::rename)) return fault("cannot rename the file: " + reasonOf(EACCES), EACCES);
    if (!temp.publish(existing != nullptr)) {
        // A file mounted on its own (a container's bind mount) cannot be renamed over, but
        // can be rewritten.
        if (existing && (errno == EBUSY || errno == EXDEV)) return Replaced::fellBack;
        return errnoFault("cannot rename the file");
    }
    // Best effort: the rename itself is durable on the next sync anyway.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing >= 0) {
        ::fsync(listing);
        ::close(listing);
    }
    return Replaced::written;
}

// keepLinks: a file with other hard links is rewritten in place so that they see the new
// content too; otherwise the name alone gets the new file and the other links keep the old.
Status commit(const SaveTarget& target, std::string_view bytes, FileFaults* faults, bool keepLinks) {
    const std::string name = nameOf(target.path);
    Fd folder;
    struct stat folderState {};
    ZARN3D_TRY(walkToFolder(folderOf(target.path), false, folder, folderState));
    if (!target.exists) {
        ZARN3D_TRY(replaceByRename(folder.get(), name, nullptr, bytes, faults));
        return {};
    }
    // The file checked, opened without following a link that may have appeared since.
    Fd file(::openat(folder.get(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return errnoFault("cannot open the file");
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return errnoFault("cannot open the file");
    if (!S_ISREG(st.st_mode)) return refusal(kindOf(st.st_mode));
    if (!trustedIn(folderState, st.st_uid)) return refusal("a file of another user's in a shared folder");
    if (st.st_nlink == 1 || !keepLinks) {
        const Result<Replaced> renamed = replaceByRename(folder.get(), name, &st, bytes, faults);
        ZARN3D_TRY(renamed);
        if (renamed.value() == Replaced::written) return {};
    }
    ZARN3D_TRY(rewriteInPlace(file.get(), st, bytes, faults));
    if (!file.closeChecked()) return errnoFault("cannot close the file");
    return {};
}

}  // namespace platform::file_steps

namespace platform {

using namespace file_steps;

Status commitFile(const SaveTarget& target, std::string_view bytes, FileFaults* faults) {
    return commit(target, bytes, faults, true);
}

Status replaceFile(const std::string& path, std::string_view bytes) {
    const Result<SaveTarget> target = resolveSaveTarget(path);
    ZARN3D_TRY(target);
    return commit(target.value(), bytes, nullptr, false);
}

Result<NewFile> writeNewFile(const std::string& path, std::string_view bytes) {
    Fd folder;
    struct stat folderState {};
    const std::string name = nameOf(path);
    ZARN3D_TRY(walkToFolder(folderOf(path), false, folder, folderState));
    Fd fd(::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (errno == EEXIST) return NewFile::exists;
        return failure(reasonOf(errno));
    }
    if (writeAllAt(fd.get(), bytes, 0) && fd.closeChecked()) return NewFile::written;
    Failure failed = failure(reasonOf(errno));
    ::unlinkat(folder.get(), name.c_str(), 0);  // this run made it a moment ago
    return failed;
}

}  // namespace platform
