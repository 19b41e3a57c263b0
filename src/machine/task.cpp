// The coroutine frame arena: a fixed stack of blocks, each with a small header.
#include "machine/task.hpp"

#include <cstdint>
#include <new>

namespace platform::frame_arena {

namespace {

constexpr std::size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr std::size_t kArenaBytes = 64 * 1024;  // the deepest chain of game frames takes a few KiB

struct alignas(kAlign) Header {
    std::uint32_t size = 0;  // of the whole block, header included
    bool freed = false;
    bool heap = false;
};

struct Arena {
    alignas(kAlign) unsigned char bytes[kArenaBytes];
    std::size_t top = 0;
    // The start of each block in use, in order.
    std::size_t starts[kArenaBytes / sizeof(Header)];
    std::size_t blocks = 0;
    std::size_t heapFrames = 0;
};

// One arena per thread: a game and its host run on one thread (the browser build has one).
// Made at its thread's first use, on the heap and not in thread storage: every thread (the
// presenter's, the audio device's) gets a zeroed copy of that when it starts, so an arena
// there would cost each thread its whole size in memory.
struct Owner {
    Arena* arena = nullptr;
    // An arena whose frames outlive its thread (a static task's, at the program's end)
    // is left to the end of the process.
    ~Owner() {
        if (arena != nullptr && arena->blocks == 0) delete arena;
        arena = nullptr;
    }
};
thread_local Owner owner;
Arena& mine() {
    if (owner.arena == nullptr) owner.arena = new Arena;  // not value-initialised: its pages stay untouched until used
    return *owner.arena;
}

constexpr std::size_t roundUp(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

}  // namespace

void reserve() { (void)mine(); }

void* allocate(std::size_t size) {
    Arena& arena = mine();
    const std::size_t need = roundUp(sizeof(Header) + size);
    if (arena.top + need > kArenaBytes) {
        void* block = ::operator new(sizeof(Header) + size);
        auto* h = new (block) Header{};
        h->heap = true;
        ++arena.heapFrames;
        return h + 1;
    }
    auto* h = new (arena.bytes + arena.top) Header{};
    h->size = static_cast<std::uint32_t>(need);
    arena.starts[arena.blocks++] = arena.top;
    arena.top += need;
    return h + 1;
}

void release(void* frame) noexcept {
    Arena& arena = mine();
    Header* h = static_cast<Header*>(frame) - 1;
    if (h->heap) {
        --arena.heapFrames;
        ::operator delete(static_cast<void*>(h));
        return;
    }
    h->freed = true;
    while (arena.blocks > 0) {
        auto* last = reinterpret_cast<Header*>(arena.bytes + arena.starts[arena.blocks - 1]);
        if (!last->freed) break;
        arena.top = arena.starts[--arena.blocks];
    }
}

std::size_t inUse() { return mine().top; }
std::size_t heapFrames() { return mine().heapFrames; }

}  // namespace platform::frame_arena
