// The background writer of small text files: one thread, a queue, retries and one message.
#include "files/text_writer.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "files/files.hpp"

namespace platform {

struct TextWriter::Shared {
    struct Job {
        std::string path;
        std::uintmax_t maxBytes = 0;
        Change change;
        std::string what;
    };
    long retryMs = 0;
    int tries = 0;
    std::mutex mutex;
    std::condition_variable wake;  // a job queued, or stop
    std::condition_variable idle;  // the queue emptied
    std::deque<Job> queue;
    bool busy = false;  // the front job is being written
    bool stop = false;
    bool said = false;  // a failure was said since the last change written
    bool finished = false;  // finish has been waited for
    int givenUp = 0;

    // Says once that the job's change was not written.
    void giveUp(const Job& job, const std::string& reason) {
        ++givenUp;
        if (said) return;
        said = true;
        std::fprintf(stderr, "zarn3d: %s: %s were not saved (%s)\n", shownBytes(job.path).c_str(), job.what.c_str(),
                     reason.c_str());
    }

    // Writes the front job, trying again after a pause; the lock is held only between tries.
    void writeFront(std::unique_lock<std::mutex>& lock) {
        Job job = queue.front();
        busy = true;
        for (int attempt = 1;; ++attempt) {
            lock.unlock();
            const Status written = updateTextFile(job.path, job.maxBytes, job.change, nullptr);
            lock.lock();
            if (written.ok()) {
                said = false;
                break;
            }
            if (attempt >= tries || stop) {
                giveUp(job, written.reason());
                break;
            }
            wake.wait_for(lock, std::chrono::milliseconds(retryMs), [this] { return stop; });
        }
        if (!queue.empty()) queue.pop_front();
        busy = false;
        if (queue.empty()) idle.notify_all();
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stop || !queue.empty(); });
            if (queue.empty()) return;  // stopped with nothing left
            writeFront(lock);
        }
    }
};

TextWriter::TextWriter(long retryMs, int tries) : shared_(std::make_shared<Shared>()) {
    shared_->retryMs = retryMs;
    shared_->tries = tries;
#if __linux__ || _WIN32
    // The thread holds the shared state, so a thread still writing at exit outlives the writer.
    std::thread([state = shared_] { state->run(); }).detach();
#elif __EMSCRIPTEN__
    // The page's files: no other program holds a lock, the change is written at once.
    shared_->tries = 1;
#else
#error "no background writer on this system"
#endif
}

TextWriter::~TextWriter() {
    // An exit that has waited once does not wait again for a change still being written.
    if (!shared_->finished) finish(kExitWaitMs);
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stop = true;
    shared_->wake.notify_all();
}

void TextWriter::submit(std::string path, std::uintmax_t maxBytes, Change change, std::string what) {
    Shared& s = *shared_;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.queue.push_back(Shared::Job{std::move(path), maxBytes, std::move(change), std::move(what)});
#if __linux__ || _WIN32
    s.wake.notify_all();
#elif __EMSCRIPTEN__
    s.writeFront(lock);
#else
#error "no background writer on this system"
#endif
}

bool TextWriter::finish(long waitMs) {
    Shared& s = *shared_;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.idle.wait_for(lock, std::chrono::milliseconds(waitMs), [&s] { return s.queue.empty(); });
    s.finished = true;
    const bool allWritten = s.queue.empty() && s.givenUp == 0;
    // What is still queued (beyond a change being written) is given up now.
    while (s.queue.size() > (s.busy ? 1u : 0u)) {
        s.giveUp(s.queue.back(), "the program ended first");
        s.queue.pop_back();
    }
    return allWritten;
}

int TextWriter::givenUp() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->givenUp;
}

}  // namespace platform
