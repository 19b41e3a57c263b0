// Changes to small text files written away from the caller's thread: the game never waits for
// a lock or a disk. Changes are written in order through updateTextFile; one that fails is
// tried again a few times, and a change that could not be written is said once on standard
// error (once until a change is written again).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class TextWriter {
public:
    using Change = std::function<void(std::string&)>;
    // retryMs: the pause before a failed change is tried again; tries: how often in all.
    explicit TextWriter(long retryMs = 1000, int tries = 5);
    // Waits for the queued changes as finish(kExitWaitMs) does, unless finish was called.
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Queues a change of the file at path, of at most maxBytes; what names the file's content
    // in the message ("the settings").
    void submit(std::string path, std::uintmax_t maxBytes, Change change, std::string what);
    // Waits at most waitMs for the queued changes to be written; those still queued then are
    // given up and said. True when every change was written.
    bool finish(long waitMs);
    // The changes given up so far (said or not).
    int givenUp() const;

    // What an exit waits for the queued changes at most.
    static constexpr long kExitWaitMs = 1000;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace platform
