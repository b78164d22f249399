/*
 * Cuts the monotonic clock's milliseconds to their low 32 bits, wrapping after about 49.7 days.
 */
#include "TickCounter.h"

#include <chrono>

quint32 SystemTickCount() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<quint32>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}
