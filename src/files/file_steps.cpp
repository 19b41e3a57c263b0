// The helpers the files' concerns share: descriptors, failures from errno, paths and writes.
#include "files/file_steps.hpp"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace platform::file_steps {

// Small helpers over POSIX calls: an owner that closes its descriptor, failures built from errno,
// path splitting and joining, and a complete write at an offset. Failures from errno pass through
// fault, which picks their kind. The path helpers work on the text alone and never touch the disk.
Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
    return *this;
}

bool Fd::closeChecked() {
    const bool ok = ::close(fd_) == 0;
    // Cleared even when close fails, so the destructor does not close the same number again.
    fd_ = -1;
    return ok;
}

// The caller's kind stands unless the error is one of those below.
Failure fault(std::string reason, int error, FailureKind kind) {
    if (error == ENOENT) kind = FailureKind::notFound;
    if (error == ENOSPC || error == EDQUOT) kind = FailureKind::noSpace;
    if (error == EWOULDBLOCK) kind = FailureKind::busy;
    return failure(std::move(reason), kind);
}

Failure errnoFault(const std::string& what) {
    // Saved first, since building the text could change errno.
    const int e = errno;
    return fault(what + ": " + reasonOf(e), e);
}

Failure refusal(std::string reason) { return failure(std::move(reason), FailureKind::refused); }

std::string reasonOf(int error) { return std::strerror(error); }

bool injected(FileFaults* faults, FileStep step) { return faults != nullptr && faults->fail(step); }

// "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".".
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

std::string joined(const std::string& folder, std::string_view name) {
    std::string out = folder;
    if (out.empty() || out.back() != '/') out += '/';
    out.append(name);
    return out;
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder, not a plain file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a plain file";
    if (S_ISFIFO(mode)) return "a FIFO, not a plain file";
    return "not a plain file";
}

// 2097152 gives "2 MiB"; 1500000 is no whole number of MiB and gives "1500000 bytes".
std::string sizeLimitText(std::uintmax_t bytes) {
    return bytes >= (1u << 20) && bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                                        : std::to_string(bytes) + " bytes";
}

// pwrite may take only part: if 60 of 100 bytes go at offset 0, the next turn writes 40 at offset
// 60. On false, errno holds the cause and part of the bytes may be written.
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

}  // namespace platform::file_steps
