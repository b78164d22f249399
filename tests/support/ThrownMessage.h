#pragma once

#include "Exception.h"

#include <QString>

#include <utility>

inline QString NothingThrown() {
    return QStringLiteral("(nothing thrown)");
}

// The message of the E that the call throws, or NothingThrown() when it returns.
template <class E = Exception, class Call>
QString ThrownMessage(Call&& call) {
    try {
        std::forward<Call>(call)();
    } catch (const E& e) {
        return e.Message();
    }
    return NothingThrown();
}
