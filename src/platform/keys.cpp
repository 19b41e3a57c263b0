// The key buffer and the key read.
#include "platform/keys.hpp"

#include "platform/demo.hpp"
#include "platform/host.hpp"
#include "platform/runtime.hpp"

namespace platform {

bool pushKey(KeyBuffer& buffer, Key key) {
    // An empty key counts as accepted but takes no slot; false means only that the buffer is full.
    if (key.empty()) return true;
    if (buffer.count >= KeyBuffer::kCapacity) return false;
    // The tail is derived: with head at the last slot and count 1, the key lands in slot 0.
    buffer.keys[(buffer.head + buffer.count) % KeyBuffer::kCapacity] = key;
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

Key readKey(Runtime& rt, KeyWait wait) {
    // Service comes before the pop, so a key the host queues now can be returned by this same
    // read.
    if (rt.host) rt.host->service(rt, wait == KeyWait::idle);
    return demoKey(rt, popKey(rt.keys));
}

}  // namespace platform
