/*
 * Measures how far the heap grows while a THeapPeak exists. The allocation functions defined here
 * stand in for the C library's, forward to it and, while counting is on, add each block handed out
 * and subtract each one given back. The counters are shared by the whole process, so allocations
 * of every thread are included, and a second meter made during the life of the first would reset
 * its figures.
 */
#include "HeapPeak.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>

// glibc's own allocator, to which the replacements below forward.
extern "C" {
// The replacements must call these names: calling malloc from within malloc would recurse without
// end.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* block);
}

namespace {

// Constant initialization makes these three usable by allocations that come before the program's
// static constructors run.
std::atomic<bool> counting{false};
// Signed, because it is the net change since the meter began: freeing a block that was allocated
// earlier can take it below zero.
std::atomic<std::int64_t> live{0};
std::atomic<std::int64_t> peak{0};

// Blocks are counted at their usable size, which is what they hold of the heap.
std::int64_t BlockSize(void* block) {
    return static_cast<std::int64_t>(malloc_usable_size(block));
}

void Taken(void* block) {
    if (!block || !counting.load(std::memory_order_relaxed))
        return;
    const std::int64_t size = BlockSize(block);
    // fetch_add returns the value before the addition, so the size is added again: 100 live and a
    // block of 40 give 140.
    const std::int64_t now = live.fetch_add(size, std::memory_order_relaxed) + size;
    std::int64_t highest = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads highest, so the loop ends once this total is stored or another
    // thread has recorded one at least as high.
    while (now > highest && !peak.compare_exchange_weak(highest, now, std::memory_order_relaxed)) {
    }
}

// Must run before the block is released, since its size is read from the block itself.
void Given(void* block) {
    if (block && counting.load(std::memory_order_relaxed))
        live.fetch_sub(BlockSize(block), std::memory_order_relaxed);
}

} // namespace

THeapPeak::THeapPeak() {
    live = 0;
    peak = 0;
    // Switched on last, so that no block is counted and then wiped by the resets.
    counting = true;
}

THeapPeak::~THeapPeak() {
    counting = false;
}

std::int64_t THeapPeak::Live() const {
    return live;
}

std::int64_t THeapPeak::Peak() const {
    return peak;
}

// The replacements take the place of glibc's for the whole process, its libraries included, and
// so must be visible to the dynamic linker.
#define REPLACES_LIBC __attribute__((visibility("default")))

extern "C" {

REPLACES_LIBC void* malloc(std::size_t size) {
    void* block = __libc_malloc(size);
    Taken(block);
    return block;
}

REPLACES_LIBC void* calloc(std::size_t count, std::size_t size) {
    void* block = __libc_calloc(count, size);
    Taken(block);
    return block;
}

REPLACES_LIBC void* realloc(void* block, std::size_t size) {
    if (!counting.load(std::memory_order_relaxed))
        return __libc_realloc(block, size);
    // Read beforehand, as the block may be gone after the call.
    const std::int64_t before = block ? BlockSize(block) : 0;
    void* moved = __libc_realloc(block, size);
    // A failed realloc leaves the block as it was; realloc to size 0 frees it.
    if (moved || size == 0) {
        // The old size comes off before the new one goes on. Growing from 72 to 264 usable bytes
        // thus adds 192, and the peak never sees the sum of both.
        live.fetch_sub(before, std::memory_order_relaxed);
        Taken(moved);
    }
    return moved;
}

REPLACES_LIBC void* reallocarray(void* block, std::size_t count, std::size_t size) {
    std::size_t total = 0;
    // A wrapped product would ask for too small a block. On overflow the old block stays untouched
    // and still belongs to the caller.
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, total);
}

REPLACES_LIBC void free(void* block) {
    Given(block);
    __libc_free(block);
}

REPLACES_LIBC void* memalign(std::size_t alignment, std::size_t size) {
    void* block = __libc_memalign(alignment, size);
    Taken(block);
    return block;
}

REPLACES_LIBC void* aligned_alloc(std::size_t alignment, std::size_t size) {
    // Goes through the replacement above, which does the counting; a Taken here would count the
    // block twice.
    return memalign(alignment, size);
}

REPLACES_LIBC int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    // The second test admits powers of two only: 24 is a multiple of 8, but 24 & 23 is 16, so it
    // is refused.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = memalign(alignment, size);
    // Failure is reported by the return value, with the caller's pointer left unwritten.
    if (!block)
        return ENOMEM;
    *result = block;
    return 0;
}

REPLACES_LIBC void* valloc(std::size_t size) {
    void* block = __libc_valloc(size);
    Taken(block);
    return block;
}

REPLACES_LIBC void* pvalloc(std::size_t size) {
    void* block = __libc_pvalloc(size);
    Taken(block);
    return block;
}
}
