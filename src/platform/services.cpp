// Sequential text files and the plain-file reader.
#include "platform/services.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/runtime.hpp"

namespace platform {

// --- sequential text files ------------------------------------------------------

namespace {

// Fault injection: true when this occurrence of the step is the one to fail.
bool injectedFailure(FileState& f, FileStep step) {
    if (f.failStep != step) return false;
    ++f.stepCounter;
    return f.stepCounter == f.failOccurrence;
}

std::int16_t errorFromErrno(int e) {
    if (e == ENOSPC) return err::diskFull;
    return err::pathFileAccess;
}

void resetFile(FileState& f) {
    f.handle = nullptr;
    f.writing = false;
    f.failed = false;
    f.targetPath.clear();
    f.tempPath.clear();
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Marks the output file as failed; the first error of a file is the one recorded.
void failOutput(Runtime& rt, std::int16_t error) {
    if (!rt.files.failed) trap(rt, error);
    rt.files.failed = true;
}

}  // namespace

bool readPlainFile(const std::string& path, std::uintmax_t maxBytes, std::string& text, std::string& why) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        why = "not a plain file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > maxBytes) {
        why = ec ? ec.message() : "larger than " + std::to_string(maxBytes >> 20) + " MiB";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    text.assign(static_cast<std::size_t>(size), '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        why = "read error";
        return false;
    }
    text.resize(got);
    return true;
}

bool openForInput(Runtime& rt, const std::string& path) {
    FileState& f = rt.files;
    // One channel: an open file is closed first, as the score file's callers expect.
    if (f.handle) closeFile(rt);
    if (injectedFailure(f, FileStep::open)) {
        trap(rt, err::pathFileAccess);
        return false;
    }
    // Only plain files: a device or a pipe could block or never end.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        trap(rt, err::pathFileAccess);
        return false;
    }
    errno = 0;
    std::FILE* h = std::fopen(path.c_str(), "rb");
    if (!h) {
        trap(rt, errno == ENOENT ? err::fileNotFound : err::pathFileAccess);
        return false;
    }
    resetFile(f);
    f.handle = h;
    f.targetPath = path;
    return true;
}

bool openForOutput(Runtime& rt, const std::string& path) {
    FileState& f = rt.files;
    if (f.handle) closeFile(rt);
    if (injectedFailure(f, FileStep::open) || path.empty() || isDirectory(path)) {
        trap(rt, err::pathFileAccess);
        return false;
    }
    // A link is followed to the file it names, so the rename replaces that file and the
    // link stays. An existing file that may not be written keeps its content, as a failed
    // open for output would.
    std::string target = path;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
        if (::access(target.c_str(), W_OK) != 0) {
            trap(rt, err::pathFileAccess);
            return false;
        }
    }
    // A fresh, unique file beside the target: never an existing file, never through a link.
    std::string temp = target + ".XXXXXX";
    errno = 0;
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        trap(rt, errorFromErrno(errno));
        return false;
    }
    ::fchmod(fd, exists ? (st.st_mode & 07777) : 0644);
    std::FILE* h = ::fdopen(fd, "wb");
    if (!h) {
        trap(rt, errorFromErrno(errno));
        ::close(fd);
        std::remove(temp.c_str());
        return false;
    }
    resetFile(f);
    f.handle = h;
    f.writing = true;
    f.targetPath = std::move(target);
    f.tempPath = std::move(temp);
    return true;
}

bool readLine(Runtime& rt, std::string& line) {
    FileState& f = rt.files;
    line.clear();
    if (!f.handle) {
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
    if (!f.handle) {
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
    if (!f.handle) {
        trap(rt, err::badFileNumber);
        return;
    }
    if (!f.writing) {
        trap(rt, err::badFileMode);
        return;
    }
    if (f.failed) return;  // the file will not replace the target; the error is recorded
    if (injectedFailure(f, FileStep::writeLine)) {
        failOutput(rt, err::diskFull);
        return;
    }
    errno = 0;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f.handle) == text.size() &&
                    std::fwrite("\r\n", 1, 2, f.handle) == 2;
    if (!ok) failOutput(rt, errorFromErrno(errno));
}

bool closeFile(Runtime& rt) {
    FileState& f = rt.files;
    // Closing with nothing open does nothing, as the classic close of all files.
    if (!f.handle) return true;
    if (!f.writing) {
        std::fclose(f.handle);
        resetFile(f);
        return true;
    }

    // Flush to the disk, close, then rename over the target; a failure at any step
    // leaves the old target as it was.
    errno = 0;
    if (injectedFailure(f, FileStep::flush)) {
        failOutput(rt, err::diskFull);
    } else if (!f.failed && (std::fflush(f.handle) != 0 || ::fsync(::fileno(f.handle)) != 0)) {
        failOutput(rt, errorFromErrno(errno));
    }
    errno = 0;
    const bool closeFailed = std::fclose(f.handle) != 0;  // always releases the handle
    f.handle = nullptr;
    if (injectedFailure(f, FileStep::close)) {
        failOutput(rt, err::diskFull);
    } else if (closeFailed) {
        failOutput(rt, errorFromErrno(errno));
    }
    if (!f.failed) {
        errno = 0;
        if (injectedFailure(f, FileStep::rename)) {
            failOutput(rt, err::pathFileAccess);
        } else if (std::rename(f.tempPath.c_str(), f.targetPath.c_str()) != 0) {
            failOutput(rt, errorFromErrno(errno));
        }
    }
    const bool ok = !f.failed;
    if (!ok) std::remove(f.tempPath.c_str());
    resetFile(f);
    return ok;
}

}  // namespace platform
