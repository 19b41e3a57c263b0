// The key buffer and the key read.
#include "machine/keys.hpp"

#include "machine/demo.hpp"
#include "machine/runtime.hpp"

namespace platform {

// Keeps waiting keys in a fixed ring, oldest at head, and completes the awaited key read:
// await_suspend leaves the coroutine's handle and wait kind in rt.keyRead, and await_resume takes
// a key from the ring once that handle is resumed.
bool pushKey(KeyBuffer& buffer, Key key, KeyOrigin origin) {
    if (key.empty()) return true;
    if (buffer.count >= KeyBuffer::kCapacity) return false;
    const std::size_t at = (buffer.head + buffer.count) % KeyBuffer::kCapacity;
    buffer.keys[at] = key;
    buffer.origins[at] = origin;
    ++buffer.count;
    return true;
}

Key popKey(KeyBuffer& buffer) {
    if (buffer.count == 0) return Key::none();
    Key k = buffer.keys[buffer.head];
    buffer.head = (buffer.head + 1) % KeyBuffer::kCapacity;
    --buffer.count;
    return k;
}

// Compacts in place: kept cannot run ahead of i, so a write lands on a slot already read, and head
// stays where it is.
void dropRepeats(KeyBuffer& buffer) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < buffer.count; ++i) {
        const std::size_t from = (buffer.head + i) % KeyBuffer::kCapacity;
        if (buffer.origins[from] == KeyOrigin::repeat) continue;
        const std::size_t to = (buffer.head + kept) % KeyBuffer::kCapacity;
        buffer.keys[to] = buffer.keys[from];
        buffer.origins[to] = buffer.origins[from];
        ++kept;
    }
    buffer.count = kept;
}

void KeyRead::await_suspend(coro::coroutine_handle<> waiting) noexcept {
    rt.keyRead.resume = waiting;
    rt.keyRead.wait = wait;
}

Key KeyRead::await_resume() {
    rt.keyRead.resume = {};
    // Repeats go before the pop, so an idle read can find no key although the buffer held some.
    if (wait == KeyWait::idle) dropRepeats(rt.keys);
    return demoKey(rt, popKey(rt.keys));
}

}  // namespace platform
