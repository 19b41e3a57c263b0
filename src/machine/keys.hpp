// The key buffer and the classic key read.
// Callers: the hosts push what is typed; every screen and the frame loop read.
#pragma once

#include <array>
#include "machine/coroutine.hpp"
#include <cstddef>
#include <cstdint>

#include "machine/key.hpp"

namespace platform {

struct Runtime;

// Where a key comes from: a real press, or the auto-repeat of a key held down (the
// keyboard's, or a gamepad's held direction or button).
enum class KeyOrigin : std::uint8_t { press, repeat };

// 15 keys in order, like the PC's buffer; a key typed into a full buffer is dropped.
// Each key keeps its origin, so a screen can tell a held key from a typed one.
struct KeyBuffer {
    static constexpr std::size_t kCapacity = 15;
    std::array<Key, kCapacity> keys{};
    std::array<KeyOrigin, kCapacity> origins{};
    std::size_t head = 0;
    std::size_t count = 0;
};
// Host side: returns false when the buffer was full and the key dropped.
bool pushKey(KeyBuffer& buffer, Key key, KeyOrigin origin = KeyOrigin::press);
Key popKey(KeyBuffer& buffer);
// Removes the auto-repeated keys, keeping the order of the others.
void dropRepeats(KeyBuffer& buffer);

// How a key read is used: a busy loop (the frame loop) or a screen waiting for a key,
// where the windowed host may rest about a millisecond when nothing waits.
enum class KeyWait : std::uint8_t { busy, idle };

// Where the game waits: the coroutine its host resumes once it has had its turn.
struct KeyReadPoint {
    coro::coroutine_handle<> resume;
    KeyWait wait = KeyWait::busy;
};

// The classic key read, awaited: `co_await readKey(rt)`. The game stops here and its host
// takes its turn (events, presenting the visible page, script events, pacing); when the
// host resumes it, the key is taken: "" when none waits.
// Only busy reads (play) take auto-repeated keys: an idle read drops them, waiting or
// new, so a key held through the end of a game runs through no prompt; a key really
// pressed ahead of a screen still counts there.
struct KeyRead {
    Runtime& rt;
    KeyWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<> waiting) noexcept;
    Key await_resume();
};
inline KeyRead readKey(Runtime& rt, KeyWait wait = KeyWait::busy) { return KeyRead{rt, wait}; }

}  // namespace platform
