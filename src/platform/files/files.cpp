// Checked folders, safe output files, locked text updates, bounded input lines and the score
// file's sequential channel.
#include "platform/files/files.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <limits>
#include <cstdio>
#include <functional>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include "platform/files/file_parts.hpp"
#include "platform/machine/runtime.hpp"

namespace platform {

namespace {

// Links followed while resolving a save target, as the kernel's own limit.
constexpr int kMaxLinks = 40;
// A file rewritten in place keeps its old content in memory to put it back: the score file
// is a few dozen bytes, so anything much larger is not rewritten.
constexpr off_t kMaxRewriteBytes = 1 << 20;

std::string reasonOf(int e) { return std::strerror(e); }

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

// Where a step inside this file puts its reason and the errno behind it (0 when a rule
// refused): the channel's classic error numbers come from the errno.
struct Fault {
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

// --- who may write a folder ------------------------------------------------------------

// Whether a user other than this one (and root) is in group gid: listed as a member, or
// having it as the primary group.
bool groupHasOthers(gid_t gid) {
#if __linux__
    const uid_t me = ::geteuid();
    std::vector<char> buffer(1 << 16);
    std::vector<char> userBuffer(1 << 14);
    struct group grp {};
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &grp, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
            struct passwd pw {};
            struct passwd* user = nullptr;
            // A member with no account is somebody all the same.
            if (::getpwnam_r(*member, &pw, userBuffer.data(), userBuffer.size(), &user) != 0 || user == nullptr ||
                (user->pw_uid != me && user->pw_uid != 0))
                return true;
        }
    }
    bool others = false;
    ::setpwent();
    struct passwd pw {};
    struct passwd* user = nullptr;
    while (!others && ::getpwent_r(&pw, buffer.data(), buffer.size(), &user) == 0 && user != nullptr)
        others = user->pw_gid == gid && user->pw_uid != me && user->pw_uid != 0;
    ::endpwent();
    return others;
#elif __EMSCRIPTEN__
    (void)gid;  // the browser's file system has one user
    return false;
#else
#error "no way to list a group's members on this system"
#endif
}

// Whether anyone but this user and root may add or remove names in the folder: everyone,
// or a group with another member.
bool othersMayWrite(const struct stat& folder) {
    if ((folder.st_mode & S_IWOTH) != 0) return true;
    return (folder.st_mode & S_IWGRP) != 0 && groupHasOthers(folder.st_gid);
}

// The overflow id a user namespace shows for owners it does not map (65534 by default) when
// that id is not mapped here; -1 where it is (the usual, initial namespace maps every id).
uid_t unmappedOverflowUid() {
#if __linux__
    static const uid_t overflow = [] {
        unsigned long id = 65534;
        if (std::FILE* f = std::fopen("/proc/sys/kernel/overflowuid", "re")) {
            if (std::fscanf(f, "%lu", &id) != 1) id = 65534;
            std::fclose(f);
        }
        std::FILE* map = std::fopen("/proc/self/uid_map", "re");
        if (map == nullptr) return static_cast<uid_t>(-1);
        unsigned long inside = 0, outside = 0, count = 0;
        bool mapped = false;
        while (std::fscanf(map, "%lu %lu %lu", &inside, &outside, &count) == 3)
            mapped = mapped || (id >= inside && id - inside < count);
        std::fclose(map);
        return mapped ? static_cast<uid_t>(-1) : static_cast<uid_t>(id);
    }();
    return overflow;
#elif __EMSCRIPTEN__
    return static_cast<uid_t>(-1);
#else
#error "no user namespaces known on this system"
#endif
}

// Whether only root stands behind a folder's owner: root itself or, inside a user namespace,
// an owner the namespace does not map, when neither its group nor others may write.
[[maybe_unused]] bool rootLikeOwner(const struct stat& folder) {
    if (folder.st_uid == 0) return true;
    return folder.st_uid == unmappedOverflowUid() && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The kernel's rule for links and files in sticky world-writable folders (such as /tmp),
// applied to every folder that others may write: only the user's own, or the folder owner's,
// are trusted there.
bool trustedIn(const struct stat& folder, uid_t owner) {
    return owner == ::geteuid() || owner == folder.st_uid || !othersMayWrite(folder);
}

// --- the way to a folder -----------------------------------------------------------------

// Whether a folder on the way may hold what the program reads and writes: the user's or
// root's, and writable by nobody else (a group whose only member is the user aside), unless it
// is sticky, where others may add names but never move or remove the user's.
Status folderTrusted(const struct stat& st) {
#if __linux__
    if (st.st_uid != ::geteuid() && !rootLikeOwner(st)) return failure("owned by another user");
    if ((st.st_mode & S_ISVTX) == 0 && othersMayWrite(st)) return failure("writable by other users");
#elif __EMSCRIPTEN__
    (void)st;  // the browser's file system has one user
#else
#error "no rule for who may write a folder on this system"
#endif
    return {};
}

// The names of a path, in order ("." and empty names dropped).
void appendNames(std::string_view path, std::vector<std::string>& names) {
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos) slash = path.size();
        const std::string_view name = path.substr(pos, slash - pos);
        if (!name.empty() && name != ".") names.emplace_back(name);
        pos = slash + 1;
    }
}

std::string joined(const std::string& folder, std::string_view name) {
    std::string out = folder;
    if (out.empty() || out.back() != '/') out += '/';
    out.append(name);
    return out;
}

// Opens the folder at path from the root, checking every folder on the way; missing folders
// are made (0700) when create is set. The result is an O_PATH descriptor and the folder's
// state.
bool walkToFolder(const std::string& path, bool create, Fd& out, struct stat& outSt, const Fault& fail) {
    if (path.empty()) return fail("the folder name is empty", ENOENT);
    std::string start;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr) return fail.fromErrno("cannot find the current folder");
        start = cwd;
    }
    std::vector<std::string> pending;
    appendNames(start, pending);
    appendNames(path, pending);
    std::reverse(pending.begin(), pending.end());  // taken from the back

    Fd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (current.get() < 0 || ::fstat(current.get(), &st) != 0) return fail.fromErrno("cannot reach the root folder");
    std::string shown = "/";
    if (const Status trusted = folderTrusted(st); !trusted.ok()) return fail("the folder / is " + trusted.reason(), EPERM);
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        const std::string here = joined(shown, name);
        Fd next(::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            const int e = errno;
            struct stat link {};
            if (::fstatat(current.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
                if (++links > kMaxLinks) return fail("too many links on the way to " + shownBytes(path), ELOOP);
                if (!trustedIn(st, link.st_uid))
                    return fail(shownBytes(here) + " is a link of another user's in a shared folder", EPERM);
                char to[PATH_MAX];
                const ssize_t n = ::readlinkat(current.get(), name.c_str(), to, sizeof to);
                if (n < 0) return fail.fromErrno("cannot read the link " + shownBytes(here));
                if (static_cast<std::size_t>(n) >= sizeof to) return fail("a link too long to follow", ENAMETOOLONG);
                std::vector<std::string> target;
                appendNames(std::string_view(to, static_cast<std::size_t>(n)), target);
                pending.insert(pending.end(), target.rbegin(), target.rend());
                if (to[0] == '/') {
                    current = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                    if (current.get() < 0 || ::fstat(current.get(), &st) != 0)
                        return fail.fromErrno("cannot reach the root folder");
                    shown = "/";
                }
                continue;
            }
            if (e == ENOENT && create && name != "..") {
                if (::mkdirat(current.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
                    return fail.fromErrno("cannot make the folder " + shownBytes(here));
                pending.push_back(name);  // opened, and checked, on the next turn
                continue;
            }
            if (e == ENOTDIR || e == ELOOP) return fail(shownBytes(here) + " is not a folder", ENOTDIR);
            return fail("cannot reach the folder " + shownBytes(here) + ": " + reasonOf(e), e);
        }
        if (::fstat(next.get(), &st) != 0) return fail.fromErrno("cannot reach the folder " + shownBytes(here));
        if (const Status trusted = folderTrusted(st); !trusted.ok())
            return fail("the folder " + shownBytes(here) + " is " + trusted.reason(), EPERM);
        current = std::move(next);
        shown = name == ".." ? folderOf(shown) : here;
    }
    out = std::move(current);
    outSt = st;
    return true;
}

// Kernel file systems whose names are views of the system, not files to replace.
bool onSystemViewFd(int folder) {
#ifdef __linux__
    struct statfs fs {};
    if (::fstatfs(folder, &fs) != 0) return false;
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
#if defined(__linux__) && defined(O_TMPFILE)
        if (::access("/proc/self/fd", X_OK) == 0) {
            fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            if (fd_ >= 0) {
                unnamed_ = true;
                return true;
            }
        }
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
bool rewriteInPlace(int fd, const struct stat& st, std::string_view bytes, FileFaults* faults, const Fault& fail) {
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
                     FileFaults* faults, const Fault& fail, bool& fellBack) {
    fellBack = false;
    removeStaleTemps(folder, name);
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
    if (!temp.publish(existing != nullptr)) {
        // A file mounted on its own (a container's bind mount) cannot be renamed over, but
        // can be rewritten.
        if (existing && (errno == EBUSY || errno == EXDEV)) {
            fellBack = true;
            return false;
        }
        return fail.fromErrno("cannot rename the file");
    }
    // Best effort: the rename itself is durable on the next sync anyway.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing >= 0) {
        ::fsync(listing);
        ::close(listing);
    }
    return true;
}

// A file's place: its checked folder (an O_PATH descriptor) and its name there, links at the
// last name followed where the sticky-folder rule allows. exists false: nothing has the name.
struct Place {
    Fd folder;
    struct stat folderState {};
    std::string path;  // the file's path, links at the last name resolved
    std::string name;
    bool exists = false;
    struct stat state {};  // the file's, when it exists
};

bool findPlace(const std::string& path, bool createFolders, Place& place, const Fault& fail) {
    if (path.empty()) return fail("the file name is empty", ENOENT);
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        const std::string folder = folderOf(current);
        place.name = nameOf(current);
        if (place.name.empty() || place.name == "." || place.name == "..")
            return fail("a folder, not a plain file", EISDIR);
        if (!walkToFolder(folder, createFolders, place.folder, place.folderState, fail)) return false;
        place.path = current;
        struct stat& st = place.state;
        if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return fail.fromErrno("cannot reach the file");
            if (onSystemViewFd(place.folder.get())) return fail("a name under /proc or /sys, not a plain file", EINVAL);
            place.exists = false;
            return true;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!trustedIn(place.folderState, st.st_uid)) return fail("a link of another user's in a shared folder", EPERM);
            // A descriptor's name under /proc names a deleted file as "NAME (deleted)".
            struct stat through {};
            if (onSystemViewFd(place.folder.get()) && ::fstatat(place.folder.get(), place.name.c_str(), &through, 0) == 0 &&
                S_ISREG(through.st_mode) && through.st_nlink == 0)
                return fail("a file that was deleted", EINVAL);
            char to[PATH_MAX];
            const ssize_t n = ::readlinkat(place.folder.get(), place.name.c_str(), to, sizeof to);
            if (n < 0) return fail.fromErrno("cannot read the link");
            if (static_cast<std::size_t>(n) >= sizeof to) return fail("a link too long to follow", ENAMETOOLONG);
            const std::string_view target(to, static_cast<std::size_t>(n));
            current = (!target.empty() && target[0] == '/') ? std::string(target) : joined(folder, target);
            continue;
        }
        if (!S_ISREG(st.st_mode)) return fail(kindOf(st.st_mode), EINVAL);
        if (onSystemViewFd(place.folder.get())) return fail("a file under /proc or /sys, not a plain file", EINVAL);
        if (!trustedIn(place.folderState, st.st_uid)) return fail("a file of another user's in a shared folder", EPERM);
        place.exists = true;
        return true;
    }
    return fail("too many links", ELOOP);
}

bool resolveTarget(const std::string& path, SaveTarget& target, const Fault& fail) {
    Place place;
    if (!findPlace(path, false, place, fail)) return false;
    target.path = place.path;
    target.exists = place.exists;
    return true;
}

bool commit(const SaveTarget& target, std::string_view bytes, FileFaults* faults, const Fault& fail) {
    const std::string name = nameOf(target.path);
    Fd folder;
    struct stat folderState {};
    if (!walkToFolder(folderOf(target.path), false, folder, folderState, fail)) return false;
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
    if (!trustedIn(folderState, st.st_uid)) return fail("a file of another user's in a shared folder", EPERM);
    if (st.st_nlink == 1) {
        bool fellBack = false;
        if (replaceByRename(folder.get(), name, &st, bytes, faults, fail, fellBack)) return true;
        if (!fellBack) return false;
    }
    if (!rewriteInPlace(file.get(), st, bytes, faults, fail)) return false;
    if (!file.closeChecked()) return fail.fromErrno("cannot close the file");
    return true;
}

}  // namespace

Status reachFolder(const std::string& path, bool create) {
    std::string why;
    int e = 0;
    Fd folder;
    struct stat st {};
    if (!walkToFolder(path, create, folder, st, Fault{why, e})) return failure(std::move(why));
    return {};
}

Result<SaveTarget> resolveSaveTarget(const std::string& path) {
    std::string why;
    int e = 0;
    SaveTarget target;
    if (!resolveTarget(path, target, Fault{why, e})) return failure(std::move(why));
    return target;
}

Status commitFile(const SaveTarget& target, std::string_view bytes, FileFaults* faults) {
    std::string why;
    int e = 0;
    if (!commit(target, bytes, faults, Fault{why, e})) return failure(std::move(why));
    return {};
}

Status replaceFile(const std::string& path, std::string_view bytes) {
    std::string why;
    int e = 0;
    const Fault fail{why, e};
    SaveTarget target;
    if (!resolveTarget(path, target, fail) || !commit(target, bytes, nullptr, fail)) return failure(std::move(why));
    return {};
}

// --- small text files read and changed whole ----------------------------------------------

namespace {

// A rewrite in place first appends a journal at the file's end, then writes the new text over
// the start and cuts the file to its length. The journal is a header line and the new text
// with '#' before each of its lines (comments, so every state of the append still reads as
// the old text):
//   #zarn3d-rewrite OLD NEW NEWHASH STRADDLEHASH BLOCKHASHES... HEADERHASH
// OLD and NEW are the sizes of the old text and the new; BLOCKHASHES are the hashes of each
// 4 KiB block of the file before the journal, STRADDLEHASH that of the block holding the new
// text's end once the new text is over it. A journal is the program's only in that frame, at
// the file's end, while every block before it is as it was or as the rewrite leaves it: a
// whole one gives the new text, a cut one (or one whose text does not check) the old. Anything
// else is the player's text. The journal starts at or after the new text's end, so writing the
// new text never touches it; when the new text is longer, a padding line of the marker fills
// the room between the old end and the journal.
constexpr std::string_view kJournalMarker = "#zarn3d-rewrite";
constexpr std::size_t kJournalBlock = 4096;
constexpr std::size_t kHashDigits = 16;
// Room for the journal's start beyond the new text (a padding line of the marker at least).
constexpr std::size_t kMarkerRoom = 64;

std::uint64_t textHash(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

void appendHash(std::string& out, std::uint64_t hash) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(hash >> shift) & 15u];
}

bool parseHash(std::string_view text, std::uint64_t& out) {
    if (text.size() != kHashDigits) return false;
    out = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        out = out << 4 | static_cast<std::uint64_t>(digit);
    }
    return true;
}

bool parseSize(std::string_view text, std::size_t& out) {
    if (text.empty() || text.size() > 12 || (text[0] == '0' && text.size() > 1)) return false;
    out = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

// The block [from, to) of the file before the journal as the rewrite leaves it.
std::string blockAfter(std::string_view before, std::string_view text, std::size_t from, std::size_t to) {
    std::string block(before.substr(from, to - from));
    if (from < text.size()) block.replace(0, std::min(to, text.size()) - from, text.substr(from, std::min(to, text.size()) - from));
    return block;
}

// The header and the commented text of a journal for a file whose first `before` bytes
// (the old text of oldSize bytes and any padding) stay before it.
std::string journalOf(std::string_view before, std::size_t oldSize, std::string_view text) {
    std::string out(kJournalMarker);
    out += ' ';
    out += std::to_string(oldSize) + ' ' + std::to_string(text.size()) + ' ';
    appendHash(out, textHash(text));
    out += ' ';
    const std::size_t straddle = text.size() / kJournalBlock * kJournalBlock;
    appendHash(out, textHash(blockAfter(before, text, straddle, std::min(before.size(), straddle + kJournalBlock))));
    out += ' ';
    for (std::size_t from = 0; from < before.size(); from += kJournalBlock)
        appendHash(out, textHash(before.substr(from, kJournalBlock)));
    out += ' ';
    appendHash(out, textHash(out));
    out += '\n';
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        out += '#';
        out.append(text.substr(pos, nl - pos));
        out += '\n';
        pos = nl + 1;
    }
    return out;
}

// What a file's raw bytes hold: the text as its reader takes it and, when the program's
// journal (or what a cut append left of it) is at its end, where that starts.
struct Recovered {
    std::size_t journalAt = std::string::npos;  // npos: none, the whole file is text
    bool whole = false;                         // the journal gives the new text
    std::string text;
};

struct JournalHead {
    std::size_t oldSize = 0, newSize = 0;
    std::uint64_t newHash = 0, straddleHash = 0;
    std::vector<std::uint64_t> blocks;
};

// The header line (without its LF) in the exact frame the program writes; false otherwise.
bool parseJournalHead(std::string_view line, std::size_t at, JournalHead& head) {
    if (line.size() < kHashDigits + 1) return false;
    std::uint64_t self = 0;
    const std::string_view signedPart = line.substr(0, line.size() - kHashDigits);
    if (!parseHash(line.substr(line.size() - kHashDigits), self) || textHash(signedPart) != self) return false;
    std::string_view rest = signedPart;
    std::string_view fields[6];
    for (std::string_view& field : fields) {
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos) return false;
        field = rest.substr(0, space);
        rest.remove_prefix(space + 1);
    }
    if (!rest.empty() || fields[0] != kJournalMarker || !parseSize(fields[1], head.oldSize) ||
        !parseSize(fields[2], head.newSize) || !parseHash(fields[3], head.newHash) ||
        !parseHash(fields[4], head.straddleHash) || head.oldSize > at || head.newSize > at)
        return false;
    const std::size_t count = (at + kJournalBlock - 1) / kJournalBlock;
    if (fields[5].size() != count * kHashDigits) return false;
    head.blocks.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        if (!parseHash(fields[5].substr(i * kHashDigits, kHashDigits), head.blocks[i])) return false;
    return true;
}

// Whether every block before the journal is as it was (allOld) or, where the rewrite had
// begun, as it leaves it (text: the journal's new text, when whole).
bool blocksCheck(std::string_view before, const JournalHead& head, const std::string* text) {
    for (std::size_t i = 0; i < head.blocks.size(); ++i) {
        const std::size_t from = i * kJournalBlock, to = std::min(before.size(), from + kJournalBlock);
        const std::string_view block = before.substr(from, to - from);
        if (textHash(block) == head.blocks[i]) continue;
        if (text == nullptr || from >= head.newSize) return false;
        if (to <= head.newSize ? block != std::string_view(*text).substr(from, to - from)
                               : textHash(block) != head.straddleHash)
            return false;
    }
    return true;
}

// What a cut append of a journal leaves at the file's end: a whole padding line (the marker
// and spaces), or a header cut short (the marker, then digits, hex digits and spaces) after
// one. Where that starts, or npos.
std::size_t cutAppendAt(std::string_view raw) {
    if (raw.empty()) return std::string_view::npos;
    if (raw.back() == '\n') {
        const std::string_view body = raw.substr(0, raw.size() - 1);
        const std::size_t nl = body.rfind('\n');
        const std::size_t from = nl == std::string_view::npos ? 0 : nl + 1;
        const std::string_view line = body.substr(from);
        if (line.substr(0, kJournalMarker.size()) != kJournalMarker ||
            line.find_first_not_of(' ', kJournalMarker.size()) != std::string_view::npos)
            return std::string_view::npos;
        return from;
    }
    const std::size_t nl = raw.rfind('\n');
    std::size_t from = nl == std::string_view::npos ? 0 : nl + 1;
    const std::string_view last = raw.substr(from);
    const std::size_t mark = std::min(last.size(), kJournalMarker.size());
    if (last.substr(0, mark) != kJournalMarker.substr(0, mark) ||
        last.find_first_not_of("0123456789abcdef ", mark) != std::string_view::npos)
        return std::string_view::npos;
    if (from > 0) {
        const std::size_t padding = cutAppendAt(raw.substr(0, from));
        if (padding != std::string_view::npos) from = padding;
    }
    return from;
}

// The program's journal starting at `at` of raw, when it is one (r holds the text then).
bool journalAt(const std::string& raw, std::size_t at, Recovered& r) {
    const std::size_t headEnd = raw.find('\n', at);
    JournalHead head;
    if (headEnd == std::string::npos || !parseJournalHead(std::string_view(raw).substr(at, headEnd - at), at, head))
        return false;
    // The body: lines of '#' to the end of the file, the last perhaps cut short.
    std::string text;
    bool cut = false;
    std::string_view rest = std::string_view(raw).substr(headEnd + 1);
    while (!rest.empty()) {
        if (rest.front() != '#') return false;
        const std::size_t nl = rest.find('\n');
        if (nl == std::string_view::npos) {
            cut = true;
            break;
        }
        text.append(rest.substr(1, nl - 1));
        text += '\n';
        rest.remove_prefix(nl + 1);
    }
    const std::string_view before = std::string_view(raw).substr(0, at);
    if (!cut && (text.size() == head.newSize || text.size() == head.newSize + 1)) {
        text.resize(head.newSize);
        if (textHash(text) == head.newHash && blocksCheck(before, head, &text)) {
            r.journalAt = at;
            r.whole = true;
            r.text = std::move(text);
            return true;
        }
    }
    if (!blocksCheck(before, head, nullptr)) return false;
    r.journalAt = at;
    r.text = raw.substr(0, head.oldSize);
    return true;
}

Recovered recover(std::string raw) {
    Recovered r;
    const std::string lead = "\n" + std::string(kJournalMarker) + ' ';
    for (std::size_t marker = raw.rfind(lead); marker != std::string::npos;
         marker = marker == 0 ? std::string::npos : raw.rfind(lead, marker - 1)) {
        if (journalAt(raw, marker + 1, r)) return r;
    }
    if (const std::size_t cut = cutAppendAt(raw); cut != std::string::npos) {
        r.journalAt = cut;
        raw.resize(cut);
    }
    r.text = std::move(raw);
    return r;
}

std::string sizeLimitText(std::uintmax_t bytes) {
    return bytes >= (1u << 20) && bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                                        : std::to_string(bytes) + " bytes";
}

// The whole raw content of an open file: at most a journal's worth beyond maxBytes.
bool readRaw(int fd, std::uintmax_t maxBytes, std::string& raw, const Fault& fail) {
    const std::uintmax_t limit = 3 * maxBytes + maxBytes / (kJournalBlock / kHashDigits) + 2 * kMarkerRoom;
    raw.clear();
    char chunk[8192];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail.fromErrno("cannot read the file");
        if (n == 0) return true;
        if (raw.size() + static_cast<std::size_t>(n) > limit) break;
        raw.append(chunk, static_cast<std::size_t>(n));
        at += n;
    }
    return fail("larger than " + sizeLimitText(maxBytes), EFBIG);
}

// The text of raw as its reader takes it; false when it is more than maxBytes.
bool textOf(std::string raw, std::uintmax_t maxBytes, Recovered& out, const Fault& fail) {
    const bool tooBig = raw.size() > maxBytes;
    out = recover(std::move(raw));
    if ((tooBig && out.journalAt == std::string::npos) || out.text.size() > maxBytes ||
        (out.journalAt != std::string::npos && out.journalAt > maxBytes))
        return fail("larger than " + sizeLimitText(maxBytes), EFBIG);
    return true;
}

bool syncedAt(int fd, std::string_view bytes, off_t offset) { return writeAllAt(fd, bytes, offset) && ::fsync(fd) == 0; }
bool cutTo(int fd, std::size_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fsync(fd) == 0; }

// Rewrites the locked file in place through a journal (above). first: its recovered content.
bool rewriteJournaled(int fd, const Recovered& first, std::size_t rawSize, std::string_view bytes,
                      std::uintmax_t maxBytes, FileFaults* faults, const Fault& fail) {
    // An earlier rewrite cut short is finished (or its broken journal dropped) first.
    if (first.journalAt != std::string::npos) {
        const bool done = first.whole ? syncedAt(fd, first.text, 0) && cutTo(fd, first.text.size())
                                      : cutTo(fd, first.text.size());
        if (!done) return fail.fromErrno("cannot finish an earlier rewrite of the file");
        rawSize = first.text.size();
    }
    const std::string_view old = first.text;
    // From the old end to the journal: a line break the old text lacks, then, when the new
    // text reaches further, a padding line of the marker up to its end.
    std::string before(old);
    if (rawSize > 0 && old.back() != '\n') before += '\n';
    if (bytes.size() > before.size()) {
        const std::size_t padTo = std::max(bytes.size(), before.size() + kJournalMarker.size() + 1);
        before += kJournalMarker;
        before.append(padTo - before.size() - 1, ' ');
        before += '\n';
    }
    if (before.size() + kMarkerRoom > maxBytes)
        return fail("too near the size limit of " + sizeLimitText(maxBytes) + " to rewrite in place", EFBIG);
    const std::string tail = before.substr(rawSize) + journalOf(before, rawSize, bytes);
    int e = 0;
    std::string step;
    if (!syncedAt(fd, tail, static_cast<off_t>(rawSize))) {
        e = errno;
        step = "cannot write the file";
    } else if (injected(faults, FileStep::rewrite)) {
        writeAllAt(fd, bytes.substr(0, bytes.size() / 2), 0);  // a write that stops half-way
        e = ENOSPC;
        step = "cannot rewrite the file";
    } else if (!syncedAt(fd, bytes, 0)) {
        e = errno;
        step = "cannot rewrite the file";
    } else if (injected(faults, FileStep::flush)) {
        e = EIO;
        step = "cannot sync the file";
    } else if (!cutTo(fd, bytes.size())) {
        e = errno;
        step = "cannot sync the file";
    } else {
        return true;
    }
    std::string reason = step + ": " + reasonOf(e);
    // The old text over the start while the journal still stands, then the journal cut off.
    const bool restored = !injected(faults, FileStep::restore) && syncedAt(fd, old, 0) && cutTo(fd, old.size());
    reason += restored ? "; the old content is back" : "; the old content could not be put back";
    return fail(std::move(reason), e);
}

// Whether a lock on the open file is held by a process of another user (as /proc/locks tells).
[[maybe_unused]] bool lockedByAnotherUser(int fd) {
#if __linux__
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (locks == nullptr) return false;
    char line[256];
    bool other = false;
    while (!other && std::fgets(line, sizeof line, locks) != nullptr) {
        char kind[16], advice[16], mode[16];
        long pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        // Waiting requests ("-> FLOCK ...") do not scan: their fourth word is not a number.
        if (std::sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%llu", kind, advice, mode, &pid, &major, &minor, &inode) != 7)
            continue;
        if (std::strcmp(kind, "FLOCK") != 0 || major != ::major(st.st_dev) || minor != ::minor(st.st_dev) ||
            inode != st.st_ino || pid <= 0)
            continue;
        struct stat holder {};
        const std::string proc = "/proc/" + std::to_string(pid);
        other = ::stat(proc.c_str(), &holder) == 0 && holder.st_uid != ::geteuid();
    }
    std::fclose(locks);
    return other;
#elif __EMSCRIPTEN__
    (void)fd;  // the browser's page is the only program
    return false;
#else
#error "no way to find a lock's holder on this system"
#endif
}

// The longest wait for a lock of another program of the user's.
[[maybe_unused]] constexpr long kLockWaitMs = 5000;

// Takes an advisory lock (LOCK_EX or LOCK_SH) on the open file, waiting for another program of
// the user's for at most kLockWaitMs in all (waited: the milliseconds spent so far); a lock of
// another user's program is not waited for.
bool lockFile(int fd, int how, long& waited, const Fault& fail) {
#if __linux__
    constexpr long kLockPollMs = 5;
    while (::flock(fd, how | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return fail.fromErrno("cannot lock the file");
        if (lockedByAnotherUser(fd)) return fail("the file is locked by another user's program", EWOULDBLOCK);
        if (waited >= kLockWaitMs) return fail("the file is locked by another program", EWOULDBLOCK);
        struct timespec pause {0, kLockPollMs * 1000000L};
        ::nanosleep(&pause, nullptr);
        waited += kLockPollMs;
    }
#elif __EMSCRIPTEN__
    (void)fd;  // the browser's page is the only program
    (void)how;
    (void)waited;
    (void)fail;
#else
#error "no file locks on this system"
#endif
    return true;
}

// Takes an exclusive lock on the file at place, made empty when missing, and checks the name
// still names the locked file once the lock is held.
bool lockPlace(Place& place, Fd& file, const Fault& fail) {
    long waited = 0;
    for (int tries = 0; tries < 100; ++tries) {
        const int common = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        file = Fd(::openat(place.folder.get(), place.name.c_str(), common));
        if (file.get() < 0 && errno == ENOENT)
            file = Fd(::openat(place.folder.get(), place.name.c_str(), common | O_CREAT | O_EXCL, 0666));
        if (file.get() < 0) {
            if (errno == EEXIST) continue;
            return fail.fromErrno("cannot open the file");
        }
        struct stat& st = place.state;
        if (::fstat(file.get(), &st) != 0) return fail.fromErrno("cannot open the file");
        if (!S_ISREG(st.st_mode)) return fail(kindOf(st.st_mode), EPERM);
        if (!trustedIn(place.folderState, st.st_uid)) return fail("a file of another user's in a shared folder", EPERM);
        if (!lockFile(file.get(), LOCK_EX, waited, fail)) return false;
        struct stat named {};
        if (::fstatat(place.folder.get(), place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == st.st_dev && named.st_ino == st.st_ino) {
            place.exists = true;
            return true;
        }
        // Replaced while this run waited: lock the file that has the name now.
    }
    return fail("the file keeps being replaced", EAGAIN);
}

}  // namespace

Result<TextFile> readTextFile(const std::string& path, std::uintmax_t maxBytes) {
    std::string why;
    int e = 0;
    const Fault fail{why, e};
    TextFile found;
    Place place;
    if (!findPlace(path, false, place, fail)) {
        if (e == ENOENT) return found;
        if (e != EPERM) return failure(std::move(why));
        found.state = TextRead::refused;
        found.refusal = std::move(why);
        return found;
    }
    if (!place.exists) return found;
    Fd file(::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0) {
        if (errno == ENOENT) return found;
        fail.fromErrno("cannot open the file");
        return failure(std::move(why));
    }
    if (!S_ISREG(st.st_mode)) return failure(kindOf(st.st_mode));
    // Under a shared lock a rewrite in place is never seen half-way; where the lock cannot be
    // had, the file is read until two reads agree.
    long waited = 0;
    std::string lockWhy;
    int lockErrno = 0;
    const bool locked = lockFile(file.get(), LOCK_SH, waited, Fault{lockWhy, lockErrno});
    std::string raw;
    if (!readRaw(file.get(), maxBytes, raw, fail)) return failure(std::move(why));
    constexpr int kReadsToAgree = 20;
    for (int tries = 0; !locked; ++tries) {
        std::string again;
        if (!readRaw(file.get(), maxBytes, again, fail)) return failure(std::move(why));
        if (again == raw) break;
        if (tries == kReadsToAgree) return failure("the file keeps changing while it is read (" + lockWhy + ")");
        raw = std::move(again);
    }
    Recovered got;
    if (!textOf(std::move(raw), maxBytes, got, fail)) return failure(std::move(why));
    found.state = TextRead::read;
    found.text = std::move(got.text);
    return found;
}

namespace {

bool updateText(const std::string& path, std::uintmax_t maxBytes, const std::function<void(std::string&)>& change,
                FileFaults* faults, const Fault& fail) {
    Place place;
    Fd file;
    if (!findPlace(path, true, place, fail) || !lockPlace(place, file, fail)) return false;
    std::string raw;
    Recovered first;
    if (!readRaw(file.get(), maxBytes, raw, fail)) return false;
    const std::size_t rawSize = raw.size();
    if (!textOf(std::move(raw), maxBytes, first, fail)) return false;
    std::string text = first.text;
    change(text);
    if (text == first.text && first.journalAt == std::string::npos) return true;
    if (text.size() > maxBytes)
        return fail("the changed file would be larger than " + sizeLimitText(maxBytes) + ", more than is read back",
                    EFBIG);
    if (place.state.st_nlink == 1) {
        bool fellBack = false;
        if (replaceByRename(place.folder.get(), place.name, &place.state, text, faults, fail, fellBack)) return true;
        if (!fellBack) return false;
    }
    if (!rewriteJournaled(file.get(), first, rawSize, text, maxBytes, faults, fail)) return false;
    if (!file.closeChecked()) return fail.fromErrno("cannot close the file");
    return true;
}

}  // namespace

Status updateTextFile(const std::string& path, std::uintmax_t maxBytes, const std::function<void(std::string&)>& change,
                      FileFaults* faults) {
    std::string why;
    int e = 0;
    if (!updateText(path, maxBytes, change, faults, Fault{why, e})) return failure(std::move(why));
    return {};
}

Result<NewFile> writeNewFile(const std::string& path, std::string_view bytes) {
    std::string why;
    int e = 0;
    Fd folder;
    struct stat folderState {};
    const std::string name = nameOf(path);
    if (!walkToFolder(folderOf(path), false, folder, folderState, Fault{why, e})) return failure(std::move(why));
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

// --- streamed outputs ---------------------------------------------------------------

Status openOutputStream(OutputStream& out, const std::string& path) {
    closeOutputStream(out, true);
    std::string why;
    int e = 0;
    Fd folder;
    struct stat folderState {};
    const std::string name = nameOf(path);
    if (path.empty() || name.empty()) return failure("the file name is empty");
    if (!walkToFolder(folderOf(path), false, folder, folderState, Fault{why, e})) return failure(std::move(why));
    const int common = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool created = true;
    Fd fd(::openat(folder.get(), name.c_str(), common | O_CREAT | O_EXCL, 0666));
    if (fd.get() < 0 && errno == EEXIST) {
        created = false;
        fd = Fd(::openat(folder.get(), name.c_str(), common));
    }
    if (fd.get() < 0) {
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
    if ((!created && ::ftruncate(fd.get(), 0) != 0) || ::fcntl(fd.get(), F_SETFL, 0) != 0)
        return refuse(reasonOf(errno));
    std::FILE* file = ::fdopen(fd.get(), "wb");
    if (!file) return refuse(reasonOf(errno));
    fd.release();  // the stream owns the descriptor now
    out.file = file;
    out.path = path;
    out.folder = folder.release();
    out.created = created;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    return {};
}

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

bool LineReader::refill() {
    if (inMemory_) return false;  // the whole text is the first "buffer"
    if (start_ > 0) {
        std::memmove(buffer_, buffer_ + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    const std::size_t room = sizeof buffer_ - end_;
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
        if (text.size() + static_cast<std::size_t>(n) > maxBytes)
            return failure("larger than " + std::to_string(maxBytes) + " bytes");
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

}  // namespace

bool openForInput(Runtime& rt, const std::string& path) {
    FileState& f = rt.files;
    // One channel: an open file is closed first, as the score file's callers expect.
    if (f.handle || f.writing) closeFile(rt);
    if (injected(f.faults, FileStep::open)) {
        trap(rt, err::pathFileAccess);
        return false;
    }
    // Only plain files in checked folders: a device or a pipe could block or never end.
    f.why.clear();
    int e = 0;
    Place place;
    if (!findPlace(path, false, place, Fault{f.why, e}) || !place.exists) {
        const bool missing = e == ENOENT || (e == 0 && !place.exists);
        if (missing) f.why.clear();
        trap(rt, missing ? err::fileNotFound : err::pathFileAccess);
        return false;
    }
    const int fd = ::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const bool missing = errno == ENOENT;
        if (!missing) f.why = reasonOf(errno);
        trap(rt, missing ? err::fileNotFound : err::pathFileAccess);
        return false;
    }
    struct stat st {};
    std::FILE* h = nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (h = ::fdopen(fd, "rb")) == nullptr) {
        f.why = S_ISREG(st.st_mode) ? reasonOf(errno) : kindOf(st.st_mode);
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
    if (!resolveTarget(path, target, Fault{f.why, e})) {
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
        if (!commit(f.target, f.pending, f.faults, Fault{why, e})) failOutput(rt, errorFromErrno(e), std::move(why));
    }
    const bool ok = !f.failed;
    resetFile(f);
    return ok;
}

}  // namespace platform
