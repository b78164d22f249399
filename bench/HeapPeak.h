#pragma once

#include <cstdint>

// The heap of the whole benchmark process, counted at malloc level (Qt's containers allocate
// with malloc and realloc, not operator new) while one THeapPeak is alive. Only executables that
// link the bench library benchheap count; the product and the tests allocate as usual.
class THeapPeak {
public:
    // Starts counting from the bytes live now.
    THeapPeak();
    ~THeapPeak();
    THeapPeak(const THeapPeak&) = delete;
    THeapPeak& operator=(const THeapPeak&) = delete;

    // Bytes live now above those live at the start; negative when more was freed than taken.
    std::int64_t Live() const;
    // The most bytes live at any moment since the start, above those live then.
    std::int64_t Peak() const;
};
