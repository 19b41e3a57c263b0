// Small text files read and changed whole (the settings, the tuning): read under a shared
// lock, changed under an exclusive one from a whole fresh read, written by rename or in place
// through the journal.
#include "files/file_steps.hpp"
#include "files/journal.hpp"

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
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <time.h>

namespace platform::file_steps {

namespace {

// The whole raw content of an open file: at most a journal's worth beyond maxBytes.
Result<std::string> readRaw(int fd, std::uintmax_t maxBytes) {
    const std::uintmax_t limit = 3 * maxBytes + maxBytes / (kJournalBlock / kHashDigits) + 2 * kMarkerRoom;
    std::string raw;
    char chunk[8192];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errnoFault("cannot read the file");
        if (n == 0) return raw;
        if (raw.size() + static_cast<std::size_t>(n) > limit) break;
        raw.append(chunk, static_cast<std::size_t>(n));
        at += n;
    }
    return fault("larger than " + sizeLimitText(maxBytes), EFBIG);
}

// The text of raw as its reader takes it; a failure when it is more than maxBytes.
Result<Recovered> textOf(std::string raw, std::uintmax_t maxBytes) {
    const bool tooBig = raw.size() > maxBytes;
    Recovered out = recover(std::move(raw));
    if ((tooBig && out.journalAt == std::string::npos) || out.text.size() > maxBytes ||
        (out.journalAt != std::string::npos && out.journalAt > maxBytes))
        return fault("larger than " + sizeLimitText(maxBytes), EFBIG);
    return out;
}

bool syncedAt(int fd, std::string_view bytes, off_t offset) { return writeAllAt(fd, bytes, offset) && ::fsync(fd) == 0; }
bool cutTo(int fd, std::size_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fsync(fd) == 0; }

// Rewrites the locked file in place through a journal (above). first: its recovered content.
Status rewriteJournaled(int fd, const Recovered& first, std::size_t rawSize, std::string_view bytes,
                        std::uintmax_t maxBytes, FileFaults* faults) {
    // An earlier rewrite cut short is finished (or its broken journal dropped) first.
    if (first.journalAt != std::string::npos) {
        const bool done = first.whole ? syncedAt(fd, first.text, 0) && cutTo(fd, first.text.size())
                                      : cutTo(fd, first.text.size());
        if (!done) return errnoFault("cannot finish an earlier rewrite of the file");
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
        return fault("too near the size limit of " + sizeLimitText(maxBytes) + " to rewrite in place", EFBIG);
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
        return {};
    }
    std::string reason = step + ": " + reasonOf(e);
    // The old text over the start while the journal still stands, then the journal cut off.
    const bool restored = !injected(faults, FileStep::restore) && syncedAt(fd, old, 0) && cutTo(fd, old.size());
    reason += restored ? "; the old content is back" : "; the old content could not be put back";
    return fault(std::move(reason), e);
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
Status lockFile(int fd, int how, long& waited) {
#if __linux__
    constexpr long kLockPollMs = 5;
    while (::flock(fd, how | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return errnoFault("cannot lock the file");
        if (lockedByAnotherUser(fd)) return fault("the file is locked by another user's program", EWOULDBLOCK);
        if (waited >= kLockWaitMs) return fault("the file is locked by another program", EWOULDBLOCK);
        struct timespec pause {0, kLockPollMs * 1000000L};
        ::nanosleep(&pause, nullptr);
        waited += kLockPollMs;
    }
#elif __EMSCRIPTEN__
    (void)fd;  // the browser's page is the only program
    (void)how;
    (void)waited;
#else
#error "no file locks on this system"
#endif
    return {};
}

// Takes an exclusive lock on the file at place, made empty when missing, and checks the name
// still names the locked file once the lock is held.
Status lockPlace(Place& place, Fd& file) {
    long waited = 0;
    for (int tries = 0; tries < 100; ++tries) {
        const int common = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        file = Fd(::openat(place.folder.get(), place.name.c_str(), common));
        if (file.get() < 0 && errno == ENOENT)
            file = Fd(::openat(place.folder.get(), place.name.c_str(), common | O_CREAT | O_EXCL, 0666));
        if (file.get() < 0) {
            if (errno == EEXIST) continue;
            return errnoFault("cannot open the file");
        }
        struct stat& st = place.state;
        if (::fstat(file.get(), &st) != 0) return errnoFault("cannot open the file");
        if (!S_ISREG(st.st_mode)) return refusal(kindOf(st.st_mode));
        if (!trustedIn(place.folderState, st.st_uid)) return refusal("a file of another user's in a shared folder");
        ZARN3D_TRY(lockFile(file.get(), LOCK_EX, waited));
        struct stat named {};
        if (::fstatat(place.folder.get(), place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == st.st_dev && named.st_ino == st.st_ino) {
            place.exists = true;
            return {};
        }
        // Replaced while this run waited: lock the file that has the name now.
    }
    return fault("the file keeps being replaced", EAGAIN);
}

}  // namespace

}  // namespace platform::file_steps

namespace platform {

using namespace file_steps;

Result<TextFile> readTextFile(const std::string& path, std::uintmax_t maxBytes) {
    TextFile found;
    Place place;
    if (const Status reached = findPlace(path, false, place); !reached.ok()) {
        if (reached.failure().kind == FailureKind::notFound) return found;
        if (reached.failure().kind != FailureKind::refused) return reached.failure();
        found.state = TextRead::refused;
        found.refusal = reached.reason();
        return found;
    }
    if (!place.exists) return found;
    Fd file(::openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0) {
        if (errno == ENOENT) return found;
        return errnoFault("cannot open the file");
    }
    if (!S_ISREG(st.st_mode)) return failure(kindOf(st.st_mode));
    // Under a shared lock a rewrite in place is never seen half-way; where the lock cannot be
    // had, the file is read until two reads agree.
    long waited = 0;
    const Status locked = lockFile(file.get(), LOCK_SH, waited);
    Result<std::string> raw = readRaw(file.get(), maxBytes);
    ZARN3D_TRY(raw);
    constexpr int kReadsToAgree = 20;
    for (int tries = 0; !locked.ok(); ++tries) {
        Result<std::string> again = readRaw(file.get(), maxBytes);
        ZARN3D_TRY(again);
        if (again.value() == raw.value()) break;
        if (tries == kReadsToAgree) return failure("the file keeps changing while it is read (" + locked.reason() + ")");
        raw = std::move(again);
    }
    Result<Recovered> got = textOf(std::move(raw).value(), maxBytes);
    ZARN3D_TRY(got);
    found.state = TextRead::read;
    found.text = std::move(got.value().text);
    return found;
}

Status updateTextFile(const std::string& path, std::uintmax_t maxBytes, const std::function<void(std::string&)>& change,
                      FileFaults* faults) {
    Place place;
    Fd file;
    ZARN3D_TRY(findPlace(path, true, place));
    ZARN3D_TRY(lockPlace(place, file));
    Result<std::string> raw = readRaw(file.get(), maxBytes);
    ZARN3D_TRY(raw);
    const std::size_t rawSize = raw.value().size();
    const Result<Recovered> first = textOf(std::move(raw).value(), maxBytes);
    ZARN3D_TRY(first);
    std::string text = first.value().text;
    change(text);
    if (text == first.value().text && first.value().journalAt == std::string::npos) return {};
    if (text.size() > maxBytes)
        return fault("the changed file would be larger than " + sizeLimitText(maxBytes) + ", more than is read back",
                     EFBIG);
    if (place.state.st_nlink == 1) {
        const Result<Replaced> renamed = replaceByRename(place.folder.get(), place.name, &place.state, text, faults);
        ZARN3D_TRY(renamed);
        if (renamed.value() == Replaced::written) return {};
    }
    ZARN3D_TRY(rewriteJournaled(file.get(), first.value(), rawSize, text, maxBytes, faults));
    if (!file.closeChecked()) return errnoFault("cannot close the file");
    return {};
}

}  // namespace platform
