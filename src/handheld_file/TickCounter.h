#pragma once

#include <QtGlobal>

#include <functional>

// A millisecond counter that wraps at 2^32; tests pass their own readings.
using TTickCounter = std::function<quint32()>;

// Milliseconds of the monotonic clock (on Linux the time since system start), wrapping.
quint32 SystemTickCount();
