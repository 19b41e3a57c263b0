// What the files' concerns share inside the folder: descriptors, failures from errno, paths,
// the checked place of a file, and the steps one concern takes from another. Not for callers
// outside src/files (they use files.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

#include "files/files.hpp"
#include "machine/result.hpp"

namespace platform::file_steps {

// An owned descriptor, closed with the object.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; false when the close reported an error.
    bool closeChecked();

private:
    int fd_;
};

// A failure of a step. Its kind comes from the errno behind it (0: a rule refused, given its
// kind): notFound for ENOENT, noSpace for a full disk or quota, busy for a lock, refused for
// a rule; the score file's classic error numbers come from the kind.
Failure fault(std::string reason, int error = 0, FailureKind kind = FailureKind::other);
// A failure with the reason of the current errno after what ("what: reason").
Failure errnoFault(const std::string& what);
// A rule's refusal (the file is not to be touched).
Failure refusal(std::string reason);

std::string reasonOf(int error);
bool injected(FileFaults* faults, FileStep step);

// The folder part of a path ("." for a bare name) and the last name in it.
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);
std::string joined(const std::string& folder, std::string_view name);
// Words for a kind of file that is not a plain file.
const char* kindOf(mode_t mode);
// "1 MiB" or "N bytes".
std::string sizeLimitText(std::uintmax_t bytes);
bool writeAllAt(int fd, std::string_view bytes, off_t offset);

// --- path trust and the walk (path_trust.cpp) -------------------------------------------

// Links followed on the way to a file, as the kernel's own limit.
constexpr int kMaxLinks = 40;

// Whether a link or a file of owner may be trusted in the folder: anything in a folder only the
// user (and root) may write; in one others may write, only the user's or the folder owner's.
bool trustedIn(const struct stat& folder, uid_t owner);
// Opens the folder at path from the root, checking every folder on the way; missing folders
// are made (0700) when create is set. out: an O_PATH descriptor and the folder's state.
Status walkToFolder(const std::string& path, bool create, Fd& out, struct stat& outState);
// Whether a folder is on a kernel file system whose names are views of the system.
bool onSystemViewFd(int folder);

// A file's place: its checked folder (an O_PATH descriptor) and its name there, links at the
// last name followed where trustedIn allows. exists false: nothing has the name.
struct Place {
    Fd folder;
    struct stat folderState {};
    std::string path;  // the file's path, links at the last name resolved
    std::string name;
    bool exists = false;
    struct stat state {};  // the file's, when it exists
};
Status findPlace(const std::string& path, bool createFolders, Place& place);

// --- replacement (replace.cpp) -------------------------------------------------------------

enum class Replaced : std::uint8_t { written, fellBack };
// Writes a new file beside the target (existing: the target's state, or null for a new name)
// and renames it over. fellBack: the folder refused the new file, it could not take the
// target's owner and group, or the target cannot be renamed over (a mount point); the caller
// then rewrites in place.
Result<Replaced> replaceByRename(int folder, const std::string& name, const struct stat* existing,
                                 std::string_view bytes, FileFaults* faults);
// Replaces the target's content (commitFile); keepLinks false: a hard-linked file's name gets
// the new file and its other links keep the old.
Status commit(const SaveTarget& target, std::string_view bytes, FileFaults* faults, bool keepLinks);

}  // namespace platform::file_steps
