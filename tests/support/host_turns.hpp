// A host core over a real host port, turned one key read at a time: what a host does at a
// key read (events, script, clock, pause, sound, presenting) can be checked step by step.
#pragma once

#include "host/host_core.hpp"
#include "machine/keys.hpp"
#include "machine/task.hpp"

namespace testing_support {

class HostTurns {
public:
    HostTurns(platform::Runtime& rt, platform::HostPort& port, const platform::WindowOptions& options = {})
        : rt_(rt), core(rt, port, options) {}

    // One key read of the game: the host's turn, then the key taken. False (and `key`
    // untouched) once the host has ended the run: core.end() tells how.
    bool read(platform::Key* key = nullptr, platform::KeyWait wait = platform::KeyWait::busy) {
        platform::Key got;
        platform::Task<> program = readOnce(rt_, wait, got);
        core.run(program);
        if (!program.done()) return false;
        if (key != nullptr) *key = got;
        return true;
    }

private:
    platform::Runtime& rt_;

public:
    platform::HostCore core;

private:
    static platform::Task<> readOnce(platform::Runtime& rt, platform::KeyWait wait, platform::Key& out) {
        out = co_await platform::readKey(rt, wait);
    }
};

}  // namespace testing_support
