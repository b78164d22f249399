#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PDASELECT_POOL_POISONS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(PDASELECT_POOL_POISONS)
#define PDASELECT_POOL_POISONS 1
#endif
#ifdef PDASELECT_POOL_POISONS
#include <sanitizer/asan_interface.h>
#endif

// The memory of objects of one type, in slabs of growing size that go all at once with the pool,
// which destroys the objects still alive slab by slab, in the order of their memory. A freed
// object's room is made again before a new slab is begun. Under AddressSanitizer, room that
// holds no object is poisoned, so that a use of a freed object is still reported.
template <typename T>
class TObjectPool {
public:
    TObjectPool() = default;
    ~TObjectPool() {
        std::sort(free_.begin(), free_.end(), std::less<>());
        for (std::size_t slab = 0; slab < slabs_.size(); ++slab) {
            const std::size_t used = slab + 1 == slabs_.size() ? used_ : SlabSize(slab);
            for (std::size_t slot = 0; slot < used; ++slot) {
                T* object = &slabs_[slab][slot].Object;
                if (free_.empty() ||
                    !std::binary_search(free_.begin(), free_.end(), object, std::less<>()))
                    object->~T();
            }
            Unpoison(slabs_[slab].get(), SlabSize(slab));
        }
    }
    TObjectPool(const TObjectPool&) = delete;
    TObjectPool& operator=(const TObjectPool&) = delete;

    // Room for one object, to be constructed there by the caller.
    void* Allocate() {
        TSlot* slot;
        if (!free_.empty()) {
            slot = reinterpret_cast<TSlot*>(free_.back());
            free_.pop_back();
        } else {
            if (slabs_.empty() || used_ == SlabSize(slabs_.size() - 1)) {
                const std::size_t size = SlabSize(slabs_.size());
                slabs_.push_back(std::make_unique<TSlot[]>(size));
                Poison(slabs_.back().get(), size);
                used_ = 0;
            }
            slot = &slabs_.back()[used_++];
        }
        Unpoison(slot, 1);
        return slot;
    }

    // Destroys an object of this pool; its room is made again.
    void Free(T* object) {
        object->~T();
        Poison(reinterpret_cast<TSlot*>(object), 1);
        free_.push_back(object);
    }

private:
    union TSlot {
        TSlot() {}
        ~TSlot() {}
        T Object;
    };

    // Slabs double from a few objects, for the many small trees, to a bound, for the few large.
    static std::size_t SlabSize(std::size_t slab) {
        return std::size_t{16} << std::min<std::size_t>(slab, 8);
    }

    static void Poison([[maybe_unused]] TSlot* first, [[maybe_unused]] std::size_t count) {
#ifdef PDASELECT_POOL_POISONS
        __asan_poison_memory_region(first, count * sizeof(TSlot));
#endif
    }
    static void Unpoison([[maybe_unused]] TSlot* first, [[maybe_unused]] std::size_t count) {
#ifdef PDASELECT_POOL_POISONS
        __asan_unpoison_memory_region(first, count * sizeof(TSlot));
#endif
    }

    std::vector<std::unique_ptr<TSlot[]>> slabs_;
    // Objects made in the last slab.
    std::size_t used_ = 0;
    // Freed objects, whose room is made again last freed first.
    std::vector<T*> free_;
};
