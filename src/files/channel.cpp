// The score file's sequential channel: classic error numbers, output gathered in memory and
// committed whole at the close.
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

#include "files/channel_state.hpp"
#include "machine/runtime.hpp"

namespace platform {

using namespace file_steps;

// --- the sequential channel ---------------------------------------------------------

namespace {

// The classic error number of a failed output.
std::int16_t errorOf(const Failure& failed) {
    return failed.kind == FailureKind::noSpace ? err::diskFull : err::pathFileAccess;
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
    Place place;
    const Status reached = findPlace(path, false, place);
    if (!reached.ok() || !place.exists) {
        const bool missing = reached.ok() || reached.failure().kind == FailureKind::notFound;
        if (!missing) f.why = reached.reason();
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
    Result<SaveTarget> resolved = resolveSaveTarget(path);
    if (!resolved.ok()) {
        f.why = resolved.reason();
        trap(rt, errorOf(resolved.failure()));
        return false;
    }
    SaveTarget target = std::move(resolved).value();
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
        if (const Status committed = commit(f.target, f.pending, f.faults, true); !committed.ok())
            failOutput(rt, errorOf(committed.failure()), committed.reason());
    }
    const bool ok = !f.failed;
    resetFile(f);
    return ok;
}

}  // namespace platform
