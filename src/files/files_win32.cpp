// Checked folders, safe output files, locked text updates, bounded input lines and the score
// file's sequential channel, in Windows' words: UTF-16 paths with the long-path prefix, a save
// written to a new file beside its target, flushed and swapped in (ReplaceFileW, else
// MoveFileExW with write-through), write-backs under LockFileEx, and reparse points (links,
// junctions) refused on the way to a file and at its name, where the Linux build refuses
// links it may not follow.
#if !defined(_WIN32)
#error "files_win32.cpp belongs to the Windows build"
#endif

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "files/channel_state.hpp"
#include "files/files.hpp"
#include "files/win32_paths.hpp"
#include "machine/runtime.hpp"

namespace platform {

namespace {

bool injected(FileFaults* faults, FileStep step) { return faults != nullptr && faults->fail(step); }

// Another program's lock on a file being changed is waited on for this long.
constexpr DWORD kLockWaitMs = 5000;
constexpr DWORD kLockPollMs = 5;

class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() {
        if (valid()) ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&& other) noexcept {
        if (valid()) ::CloseHandle(h_);
        h_ = other.release();
        return *this;
    }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    HANDLE release() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }
    bool closeChecked() {
        const bool ok = ::CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

bool missingCode(DWORD e) { return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND; }

Failure windowsFailure(const std::string& what, DWORD e) {
    const FailureKind kind = missingCode(e)                                           ? FailureKind::notFound
                             : e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL    ? FailureKind::noSpace
                             : e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION ? FailureKind::busy
                             : e == ERROR_ACCESS_DENIED                               ? FailureKind::refused
                                                                                      : FailureKind::other;
    return failure(what + ": " + windowsReason(e), kind);
}
Failure lastFailure(const std::string& what) { return windowsFailure(what, ::GetLastError()); }

// The folder part of a path ("." for a bare name) and the last name in it; both separators.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}
std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, with or without an extension, name devices in every
// folder.
bool deviceName(std::string_view name) {
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
           base[3] <= '9';
}

// What stands at a path, without following a reparse point.
struct Found {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;  // INVALID: nothing there (or unreachable)
    DWORD error = 0;
    bool exists() const { return attributes != INVALID_FILE_ATTRIBUTES; }
    bool reparse() const { return exists() && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
    bool folder() const { return exists() && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};
Found lookAt(const std::wstring& api) {
    Found f;
    f.attributes = ::GetFileAttributesW(api.c_str());
    if (!f.exists()) f.error = ::GetLastError();
    return f;
}

const char* kindOf(const Found& f) {
    if (f.reparse()) return "a link or junction, not a plain file";
    if (f.folder()) return "a folder, not a plain file";
    return "not a plain file";
}

// Checks every folder from the root of path's drive or share down to path (making missing
// ones when create is set): each must be a folder and none a reparse point.
Status walkToFolder(const std::string& path, bool create) {
    if (path.empty()) return failure("the folder name is empty", FailureKind::notFound);
    const std::wstring api = apiPath(path);
    if (api.empty()) return failure("cannot find the folder " + shownBytes(path), FailureKind::notFound);
    // The prefix and the drive ("\\?\C:\") or share ("\\?\UNC\server\share\") are the root.
    std::size_t at = api.compare(0, 8, L"\\\\?\\UNC\\") == 0 ? api.find(L'\\', api.find(L'\\', 8) + 1)
                                                              : api.find(L'\\', 4);
    if (at == std::wstring::npos) return {};
    while (at < api.size()) {
        std::size_t next = api.find(L'\\', at + 1);
        if (next == std::wstring::npos) next = api.size();
        if (next == at + 1) {
            at = next;
            continue;
        }
        const std::wstring here = api.substr(0, next);
        const std::string shown = shownBytes(narrowed(here.substr(4)));
        Found f = lookAt(here);
        if (!f.exists() && missingCode(f.error) && create) {
            if (::CreateDirectoryW(here.c_str(), nullptr) == 0 && ::GetLastError() != ERROR_ALREADY_EXISTS)
                return lastFailure("cannot make the folder " + shown);
            f = lookAt(here);
        }
        if (!f.exists()) return windowsFailure("cannot reach the folder " + shown, f.error);
        if (f.reparse()) return failure(shown + " is a link or junction, not a folder", FailureKind::refused);
        if (!f.folder()) return failure(shown + " is not a folder", FailureKind::refused);
        at = next;
    }
    return {};
}

// The file's identity, to tell whether a name still names an open file.
struct Identity {
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const Identity&) const = default;
};
bool identityOf(HANDLE h, Identity& id) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h, &info) == 0) return false;
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

// Opens a plain file at api without following a reparse point; "" reason when it is one.
Result<HANDLE> openPlain(const std::wstring& api, DWORD access, DWORD disposition, bool& created) {
    const HANDLE h = ::CreateFileW(api.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = ::GetLastError();
        const Found f = lookAt(api);
        if (f.reparse() || f.folder()) return failure(kindOf(f), FailureKind::refused);
        return windowsFailure("cannot open the file", e);
    }
    created = disposition == CREATE_NEW || (disposition == OPEN_ALWAYS && ::GetLastError() != ERROR_ALREADY_EXISTS);
    Handle owned(h);
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(h) != FILE_TYPE_DISK) return failure("a device, not a plain file", FailureKind::refused);
    if (::GetFileInformationByHandle(h, &info) == 0) return lastFailure("cannot open the file");
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return failure("a link or junction, not a plain file", FailureKind::refused);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return failure("a folder, not a plain file", FailureKind::refused);
    return owned.release();
}

Status writeAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD wrote = 0;
        if (::WriteFile(h, bytes.data(), chunk, &wrote, nullptr) == 0) return lastFailure("cannot write the file");
        bytes.remove_prefix(wrote);
    }
    return {};
}

// The whole file from its start; more than limit bytes fails.
Status readAll(HANDLE h, std::uintmax_t limit, std::string& out) {
    out.clear();
    LARGE_INTEGER zero{};
    if (::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) == 0) return lastFailure("cannot read the file");
    char chunk[8192];
    for (;;) {
        DWORD got = 0;
        if (::ReadFile(h, chunk, sizeof chunk, &got, nullptr) == 0) return lastFailure("cannot read the file");
        if (got == 0) return {};
        if (out.size() + got > limit) return failure("larger than " + std::to_string(limit) + " bytes");
        out.append(chunk, got);
    }
}

constexpr std::wstring_view kTempMark = L".zarn3d-";

// A fresh name beside the target for the new content: NAME.zarn3d-PID-N.tmp.
std::wstring tempBeside(const std::wstring& target) {
    static LONG counter = 0;
    return target + std::wstring(kTempMark) + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(::InterlockedIncrement(&counter)) + L".tmp";
}

// Removes the new files a run killed in the moments its own could not be marked to go left
// beside target: only names of that shape, plain files, of a process that no longer runs.
void removeStaleTemps(const std::wstring& target) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW((target + std::wstring(kTempMark) + L"*.tmp").c_str(),
                                             FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    const std::size_t slash = target.find_last_of(L'\\');
    const std::wstring folder = target.substr(0, slash + 1);
    const std::wstring name = target.substr(slash + 1);
    do {
        const std::wstring_view seen = found.cFileName;
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
        if (seen.size() <= name.size() + kTempMark.size() || seen.substr(0, name.size()) != name ||
            seen.substr(name.size(), kTempMark.size()) != kTempMark)
            continue;
        const std::wstring_view rest = seen.substr(name.size() + kTempMark.size());
        const std::size_t dash = rest.find(L'-');
        if (dash == 0 || dash == std::wstring_view::npos ||
            rest.substr(0, dash).find_first_not_of(L"0123456789") != std::wstring_view::npos)
            continue;
        const DWORD pid = static_cast<DWORD>(std::wcstoul(std::wstring(rest.substr(0, dash)).c_str(), nullptr, 10));
        if (pid == ::GetCurrentProcessId()) continue;
        const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (process != nullptr) {
            ::CloseHandle(process);  // still running: its file is its own
            continue;
        }
        if (::GetLastError() == ERROR_INVALID_PARAMETER) ::DeleteFileW((folder + std::wstring(seen)).c_str());
    } while (::FindNextFileW(search, &found) != 0);
    ::FindClose(search);
}

// Marks an open file to go when its last handle closes (a killed run's handles close too).
bool deleteOnClose(HANDLE h, bool on) {
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = on ? TRUE : FALSE;
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

// Writes bytes to a new file beside target, flushes it and swaps it in by one rename
// (MoveFileExW, replacing, with write-through). Afterwards target holds its old content or the
// new; the new file never survives a failure, and a killed run's goes with its handle (or, when
// the kill came in the moment before it was marked or after, at the next save).
// ReplaceFileW, which would keep the old file's attributes, is not used: it moves the old file
// away before the new one comes (Wine does it in three steps), and a kill between them leaves
// no file at all.
Status commitWide(const std::wstring& target, std::string_view bytes, FileFaults* faults) {
    removeStaleTemps(target);
    const std::wstring temp = tempBeside(target);
    if (injected(faults, FileStep::create)) return failure("cannot create the new file", FailureKind::refused);
    Handle file(::CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return lastFailure("cannot create the new file");
    const bool marked = deleteOnClose(file.get(), true);
    Status written = writeAll(file.get(), bytes);
    if (written.ok() && injected(faults, FileStep::flush)) written = failure("cannot sync the file");
    if (written.ok() && ::FlushFileBuffers(file.get()) == 0) written = lastFailure("cannot sync the file");
    if (written.ok() && marked && !deleteOnClose(file.get(), false)) written = lastFailure("cannot keep the new file");
    if (!written.ok()) {
        if (!marked) {
            file.closeChecked();
            ::DeleteFileW(temp.c_str());
        }
        return written;
    }
    const bool closed = !injected(faults, FileStep::close) && file.closeChecked();
    Status swapped;
    if (!closed) {
        swapped = failure("cannot close the new file");
    } else if (injected(faults, FileStep::rename)) {
        swapped = failure("cannot put the new file in place", FailureKind::refused);
    } else if (::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        return {};
    } else {
        swapped = lastFailure("cannot put the new file in place");
    }
    ::DeleteFileW(temp.c_str());
    return swapped;
}

Result<SaveTarget> resolveTarget(const std::string& path) {
    const std::string name = nameOf(path);
    if (path.empty() || name.empty()) return failure("the file name is empty", FailureKind::badInput);
    if (deviceName(name)) return failure("a device, not a plain file", FailureKind::refused);
    ZARN3D_TRY(walkToFolder(folderOf(path), false));
    const std::wstring api = apiPath(path);
    SaveTarget target;
    target.path = shownPath(path);
    const Found f = lookAt(api);
    if (!f.exists()) {
        if (!missingCode(f.error)) return windowsFailure("cannot reach the file", f.error);
        return target;
    }
    bool created = false;
    const Result<HANDLE> opened = openPlain(api, 0, OPEN_EXISTING, created);
    if (!opened.ok()) return failureOf(opened);
    ::CloseHandle(opened.value());
    target.exists = true;
    return target;
}

std::string sizeLimitText(std::uintmax_t bytes) {
    return bytes >= (1u << 20) && bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                                        : std::to_string(bytes) + " bytes";
}

// Takes a lock on the whole open file (exclusive for a change, shared for a read), waiting for
// another program's for at most kLockWaitMs.
Status lockWhole(HANDLE h, bool exclusive) {
    const DWORD how = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
    for (DWORD waited = 0;; waited += kLockPollMs) {
        OVERLAPPED at{};
        if (::LockFileEx(h, how, 0, MAXDWORD, MAXDWORD, &at) != 0) return {};
        const DWORD e = ::GetLastError();
        if (e != ERROR_LOCK_VIOLATION && e != ERROR_IO_PENDING) return windowsFailure("cannot lock the file", e);
        if (waited >= kLockWaitMs) return failure("the file is locked by another program", FailureKind::busy);
        ::Sleep(kLockPollMs);
    }
}

// The lock of a file's write-backs: NAME.lock beside it, locked whole (exclusive for a change,
// shared for a read). A lock file, not the file itself, because a file held open cannot be
// replaced by a rename, and a Windows lock would keep other programs from reading it. Made
// when missing for a change (and kept: a lock file removed could be locked by two); a read
// finds none when no change was ever written, and takes no lock then.
Result<HANDLE> lockBeside(const std::wstring& api, bool exclusive) {
    bool created = false;
    Result<HANDLE> opened = openPlain(api + L".lock", GENERIC_READ | GENERIC_WRITE, exclusive ? OPEN_ALWAYS : OPEN_EXISTING,
                                      created);
    if (!opened.ok()) return opened;
    Handle lock(opened.value());
    ZARN3D_TRY(lockWhole(lock.get(), exclusive));
    return lock.release();
}

// The channel's classic error number for a failure: 61 where the disk was full.
std::int16_t errorFor(const Failure& f) { return f.kind == FailureKind::noSpace ? err::diskFull : err::pathFileAccess; }

}  // namespace

Status reachFolder(const std::string& path, bool create) { return walkToFolder(path, create); }

Result<SaveTarget> resolveSaveTarget(const std::string& path) { return resolveTarget(path); }

Status commitFile(const SaveTarget& target, std::string_view bytes, FileFaults* faults) {
    const std::wstring api = apiPath(target.path);
    if (api.empty()) return failure("the file name is empty", FailureKind::badInput);
    return commitWide(api, bytes, faults);
}

Status replaceFile(const std::string& path, std::string_view bytes) {
    const Result<SaveTarget> target = resolveTarget(path);
    if (!target.ok()) return failureOf(target);
    return commitFile(target.value(), bytes, nullptr);
}

Result<TextFile> readTextFile(const std::string& path, std::uintmax_t maxBytes) {
    TextFile found;
    if (const Status reached = walkToFolder(folderOf(path), false); !reached.ok()) {
        if (reached.failure().kind == FailureKind::notFound) return found;
        if (reached.failure().kind != FailureKind::refused) return failureOf(reached);
        found.state = TextRead::refused;
        found.refusal = reached.reason();
        return found;
    }
    const std::wstring api = apiPath(path);
    bool created = false;
    const Result<HANDLE> opened = openPlain(api, GENERIC_READ, OPEN_EXISTING, created);
    if (!opened.ok()) {
        if (opened.failure().kind == FailureKind::notFound) return found;
        if (lookAt(api).reparse()) {
            found.state = TextRead::refused;
            found.refusal = opened.reason();
            return found;
        }
        return failureOf(opened);
    }
    Handle file(opened.value());
    // A change being written by another run is waited for.
    const Result<HANDLE> locked = lockBeside(api, false);
    if (!locked.ok() && locked.failure().kind != FailureKind::notFound) return failureOf(locked);
    const Handle lock(locked.ok() ? locked.value() : INVALID_HANDLE_VALUE);
    std::string text;
    if (const Status read = readAll(file.get(), maxBytes, text); !read.ok())
        return failure("larger than " + sizeLimitText(maxBytes));
    found.state = TextRead::read;
    found.text = std::move(text);
    return found;
}

Status updateTextFile(const std::string& path, std::uintmax_t maxBytes, const std::function<void(std::string&)>& change,
                      FileFaults* faults) {
    ZARN3D_TRY(walkToFolder(folderOf(path), true));
    if (deviceName(nameOf(path))) return failure("a device, not a plain file", FailureKind::refused);
    const std::wstring api = apiPath(path);
    const Result<HANDLE> locked = lockBeside(api, true);
    if (!locked.ok()) return failureOf(locked);
    const Handle lock(locked.value());
    std::string first;
    {
        // Read whole (made empty when missing) and closed again: the rename replaces it.
        bool created = false;
        const Result<HANDLE> opened = openPlain(api, GENERIC_READ, OPEN_ALWAYS, created);
        if (!opened.ok()) return failureOf(opened);
        const Handle file(opened.value());
        if (const Status read = readAll(file.get(), maxBytes, first); !read.ok())
            return failure("larger than " + sizeLimitText(maxBytes));
    }
    std::string text = first;
    change(text);
    if (text == first) return {};
    if (text.size() > maxBytes)
        return failure("the changed file would be larger than " + sizeLimitText(maxBytes) + ", more than is read back");
    return commitWide(api, text, faults);
}

Result<NewFile> writeNewFile(const std::string& path, std::string_view bytes) {
    ZARN3D_TRY(walkToFolder(folderOf(path), false));
    if (deviceName(nameOf(path))) return failure("a device, not a plain file", FailureKind::refused);
    const std::wstring api = apiPath(path);
    Handle file(::CreateFileW(api.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD e = ::GetLastError();
        if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) return NewFile::exists;
        return windowsFailure("cannot create the file", e);
    }
    Status written = writeAll(file.get(), bytes);
    if (written.ok() && !file.closeChecked()) written = lastFailure("cannot close the file");
    if (written.ok()) return NewFile::written;
    if (file.valid()) file.closeChecked();
    ::DeleteFileW(api.c_str());  // this run made it a moment ago
    return failureOf(written);
}

// --- streamed outputs ---------------------------------------------------------------

Status openOutputStream(OutputStream& out, const std::string& path) {
    closeOutputStream(out, true);
    const std::string name = nameOf(path);
    if (path.empty() || name.empty()) return failure("the file name is empty", FailureKind::badInput);
    if (deviceName(name)) return failure("a device, not a plain file", FailureKind::refused);
    ZARN3D_TRY(walkToFolder(folderOf(path), false));
    const std::wstring api = apiPath(path);
    bool created = false;
    Result<HANDLE> opened = openPlain(api, GENERIC_WRITE | DELETE, CREATE_NEW, created);
    if (!opened.ok() && (lookAt(api).exists())) opened = openPlain(api, GENERIC_WRITE, OPEN_EXISTING, created);
    if (!opened.ok()) return failureOf(opened);
    Handle file(opened.value());
    Identity id;
    if (!identityOf(file.get(), id)) return lastFailure("cannot open the file");
    if (!created && ::SetEndOfFile(file.get()) == 0) return lastFailure("cannot empty the file");
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_WRONLY | _O_BINARY);
    if (fd < 0) return failure("cannot open the file as a stream");
    file.release();  // the descriptor owns the handle now
    std::FILE* stream = ::_fdopen(fd, "wb");
    if (stream == nullptr) {
        ::_close(fd);
        if (created) ::DeleteFileW(api.c_str());
        return failure("cannot open the file as a stream");
    }
    out.file = stream;
    out.path = path;
    out.folder = -1;
    out.created = created;
    out.device = id.volume;
    out.inode = (static_cast<std::uint64_t>(id.high) << 32) | id.low;
    return {};
}

bool closeOutputStream(OutputStream& out, bool keep) {
    if (!out.file) return true;
    const bool ok = std::fclose(out.file) == 0;
    out.file = nullptr;
    if ((!keep || !ok) && out.created) {
        // Only the file this run made, and only while the name still names it.
        const std::wstring api = apiPath(out.path);
        bool unused = false;
        const Result<HANDLE> named = openPlain(api, DELETE, OPEN_EXISTING, unused);
        if (named.ok()) {
            Handle h(named.value());
            Identity id;
            if (identityOf(h.get(), id) && id.volume == out.device &&
                ((static_cast<std::uint64_t>(id.high) << 32) | id.low) == out.inode)
                deleteOnClose(h.get(), true);
        }
    }
    out.created = false;
    return ok;
}

// --- input lines ----------------------------------------------------------------------

namespace {

// A read-only descriptor of a plain file of at most maxBytes, never a device or a pipe.
Result<int> openInput(const std::string& path, std::uintmax_t maxBytes) {
    bool created = false;
    const Result<HANDLE> opened = openPlain(apiPath(path), GENERIC_READ, OPEN_EXISTING, created);
    if (!opened.ok()) return failureOf(opened);
    Handle file(opened.value());
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.get(), &size) == 0) return lastFailure("cannot read the file");
    if (static_cast<std::uintmax_t>(size.QuadPart) > maxBytes) return failure("larger than " + sizeLimitText(maxBytes));
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDONLY | _O_BINARY);
    if (fd < 0) return failure("cannot open the file");
    file.release();
    return fd;
}

}  // namespace

LineReader::~LineReader() {
    if (fd_ >= 0) ::_close(fd_);
}

Status LineReader::open(const std::string& path, std::uintmax_t maxBytes) {
    const Result<int> fd = openInput(path, maxBytes);
    if (!fd.ok()) return failureOf(fd);
    fd_ = fd.value();
    maxBytes_ = maxBytes;
    rewind();
    return {};
}

Status LineReader::openCopy(const LineReader& other) {
    inMemory_ = other.inMemory_;
    memory_ = other.memory_;
    maxBytes_ = other.maxBytes_;
    if (other.fd_ >= 0) {
        fd_ = ::_dup(other.fd_);
        if (fd_ < 0) return failure("cannot open the file again");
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
    if (::_lseeki64(fd_, static_cast<long long>(offset_), SEEK_SET) < 0) {
        state_ = failure("read error: cannot seek");
        return false;
    }
    const int n = ::_read(fd_, buffer_ + end_, static_cast<unsigned>(want));
    if (n < 0) {
        state_ = failure("read error");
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
    bool created = false;
    const Result<HANDLE> opened = openPlain(apiPath(path), GENERIC_READ, OPEN_EXISTING, created);
    if (!opened.ok()) return failureOf(opened);
    Handle file(opened.value());
    std::string text;
    if (const Status read = readAll(file.get(), maxBytes, text); !read.ok())
        return failure("larger than " + std::to_string(maxBytes) + " bytes");
    return text;
}

// --- the sequential channel ---------------------------------------------------------

namespace {

}  // namespace

bool openForInput(Runtime& rt, const std::string& path) {
    FileState& f = rt.files;
    // One channel: an open file is closed first, as the score file's callers expect.
    if (f.handle || f.writing) closeFile(rt);
    if (injected(f.faults, FileStep::open)) {
        trap(rt, err::pathFileAccess);
        return false;
    }
    if (const Status reached = walkToFolder(folderOf(path), false); !reached.ok()) {
        trap(rt, reached.failure().kind == FailureKind::notFound ? err::fileNotFound : err::pathFileAccess);
        return false;
    }
    const Result<int> fd = openInput(path, UINTMAX_MAX);
    if (!fd.ok()) {
        trap(rt, fd.failure().kind == FailureKind::notFound ? err::fileNotFound : err::pathFileAccess);
        return false;
    }
    std::FILE* h = ::_fdopen(fd.value(), "rb");
    if (h == nullptr) {
        ::_close(fd.value());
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
    Result<SaveTarget> target = resolveTarget(path);
    if (!target.ok()) {
        f.why = target.reason();
        trap(rt, errorFor(target.failure()));
        return false;
    }
    // An existing file that may not be written keeps its content, as a failed open for
    // output would.
    if (target.value().exists) {
        bool unused = false;
        const Result<HANDLE> writable = openPlain(apiPath(path), GENERIC_WRITE, OPEN_EXISTING, unused);
        if (!writable.ok()) {
            f.why = writable.reason();
            trap(rt, err::pathFileAccess);
            return false;
        }
        ::CloseHandle(writable.value());
    }
    resetFile(f);
    f.writing = true;
    f.path = path;
    f.target = std::move(target.value());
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
        const Status committed = commitFile(f.target, f.pending, f.faults);
        if (!committed.ok()) failOutput(rt, errorFor(committed.failure()), committed.reason());
    }
    const bool ok = !f.failed;
    resetFile(f);
    return ok;
}

}  // namespace platform
