// Path trust and the walk: who may write a folder, every folder from the root checked on the
// way to a file, and a file's checked place (links at its name followed only where trusted).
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
#include <grp.h>
#include <pwd.h>
#if __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace platform::file_steps {

namespace {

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

// Whether a folder's owner is trusted as root is: root itself or, inside a user namespace that
// maps only some users (a sandbox), an owner it does not map (root's / and /home show so) when
// nobody else may write the folder or it is sticky.
[[maybe_unused]] bool rootLikeOwner(const struct stat& folder) {
    if (folder.st_uid == 0) return true;
    return folder.st_uid == unmappedOverflowUid() &&
           ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX) != 0);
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

}  // namespace

// The kernel's rule for links and files in sticky world-writable folders (such as /tmp),
// applied to every folder that others may write: only the user's own, or the folder owner's,
// are trusted there.
// The overflow id is nobody's in particular: every unmapped user's link shows as it.
bool trustedIn(const struct stat& folder, uid_t owner) {
    return owner == ::geteuid() || (owner == folder.st_uid && owner != unmappedOverflowUid()) ||
           !othersMayWrite(folder);
}

// Opens the folder at path from the root, checking every folder on the way; missing folders
// are made (0700) when create is set. The result is an O_PATH descriptor and the folder's
// state.
Status walkToFolder(const std::string& path, bool create, Fd& out, struct stat& outSt) {
    if (path.empty()) return fault("the folder name is empty", ENOENT);
    std::string start;
    if (path[0] != '/') {
        // Of any length: a folder deeper than PATH_MAX is still reached one name at a time.
        char* cwd = ::getcwd(nullptr, 0);
        if (cwd == nullptr) return errnoFault("cannot find the current folder");
        start = cwd;
        std::free(cwd);
    }
    std::vector<std::string> pending;
    appendNames(start, pending);
    appendNames(path, pending);
    std::reverse(pending.begin(), pending.end());  // taken from the back

    Fd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (current.get() < 0 || ::fstat(current.get(), &st) != 0) return errnoFault("cannot reach the root folder");
    std::string shown = "/";
    if (const Status trusted = folderTrusted(st); !trusted.ok()) return refusal("the folder / is " + trusted.reason());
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
                if (++links > kMaxLinks) return fault("too many links on the way to " + shownBytes(path), ELOOP);
                if (!trustedIn(st, link.st_uid))
                    return refusal(shownBytes(here) + " is a link of another user's in a shared folder");
                char to[PATH_MAX];
                const ssize_t n = ::readlinkat(current.get(), name.c_str(), to, sizeof to);
                if (n < 0) return errnoFault("cannot read the link " + shownBytes(here));
                if (static_cast<std::size_t>(n) >= sizeof to) return fault("a link too long to follow", ENAMETOOLONG);
                std::vector<std::string> target;
                appendNames(std::string_view(to, static_cast<std::size_t>(n)), target);
                pending.insert(pending.end(), target.rbegin(), target.rend());
                if (to[0] == '/') {
                    current = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                    if (current.get() < 0 || ::fstat(current.get(), &st) != 0)
                        return errnoFault("cannot reach the root folder");
                    shown = "/";
                }
                continue;
            }
            if (e == ENOENT && create && name != "..") {
                if (::mkdirat(current.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
                    return errnoFault("cannot make the folder " + shownBytes(here));
                pending.push_back(name);  // opened, and checked, on the next turn
                continue;
            }
            if (e == ENOTDIR || e == ELOOP) return fault(shownBytes(here) + " is not a folder", ENOTDIR);
            return fault("cannot reach the folder " + shownBytes(here) + ": " + reasonOf(e), e);
        }
        if (::fstat(next.get(), &st) != 0) return errnoFault("cannot reach the folder " + shownBytes(here));
        if (const Status trusted = folderTrusted(st); !trusted.ok())
            return refusal("the folder " + shownBytes(here) + " is " + trusted.reason());
        current = std::move(next);
        shown = name == ".." ? folderOf(shown) : here;
    }
    out = std::move(current);
    outSt = st;
    return {};
}

// Kernel file systems whose names are views of the system, not files to replace.
bool onSystemViewFd(int folder) {
#if __linux__
    struct statfs fs {};
    if (::fstatfs(folder, &fs) != 0) return false;
    return fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC;
#elif __EMSCRIPTEN__
    (void)folder;  // the browser's file system has no such views
    return false;
#else
#error "no system views known on this system"
#endif
}

Status findPlace(const std::string& path, bool createFolders, Place& place) {
    if (path.empty()) return fault("the file name is empty", ENOENT);
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        const std::string folder = folderOf(current);
        place.name = nameOf(current);
        if (place.name.empty() || place.name == "." || place.name == "..")
            return fault("a folder, not a plain file", EISDIR);
        ZARN3D_TRY(walkToFolder(folder, createFolders, place.folder, place.folderState));
        place.path = current;
        struct stat& st = place.state;
        if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return errnoFault("cannot reach the file");
            if (onSystemViewFd(place.folder.get())) return fault("a name under /proc or /sys, not a plain file", EINVAL);
            place.exists = false;
            return {};
        }
        if (S_ISLNK(st.st_mode)) {
            if (!trustedIn(place.folderState, st.st_uid)) return refusal("a link of another user's in a shared folder");
            // A descriptor's name under /proc names a deleted file as "NAME (deleted)".
            struct stat through {};
            if (onSystemViewFd(place.folder.get()) && ::fstatat(place.folder.get(), place.name.c_str(), &through, 0) == 0 &&
                S_ISREG(through.st_mode) && through.st_nlink == 0)
                return fault("a file that was deleted", EINVAL);
            char to[PATH_MAX];
            const ssize_t n = ::readlinkat(place.folder.get(), place.name.c_str(), to, sizeof to);
            if (n < 0) return errnoFault("cannot read the link");
            if (static_cast<std::size_t>(n) >= sizeof to) return fault("a link too long to follow", ENAMETOOLONG);
            const std::string_view target(to, static_cast<std::size_t>(n));
            current = (!target.empty() && target[0] == '/') ? std::string(target) : joined(folder, target);
            continue;
        }
        if (!S_ISREG(st.st_mode)) return fault(kindOf(st.st_mode), EINVAL);
        if (onSystemViewFd(place.folder.get())) return fault("a file under /proc or /sys, not a plain file", EINVAL);
        if (!trustedIn(place.folderState, st.st_uid)) return refusal("a file of another user's in a shared folder");
        place.exists = true;
        return {};
    }
    return fault("too many links", ELOOP);
}

}  // namespace platform::file_steps

namespace platform {

using namespace file_steps;

Status reachFolder(const std::string& path, bool create) {
    Fd folder;
    struct stat st {};
    return walkToFolder(path, create, folder, st);
}

Result<SaveTarget> resolveSaveTarget(const std::string& path) {
    Place place;
    ZARN3D_TRY(findPlace(path, false, place));
    return SaveTarget{place.path, place.exists};
}

}  // namespace platform
