#pragma once

#include "Exception.h"

#include <QString>

#include <gtest/gtest.h>

#include <source_location>
#include <type_traits>
#include <utility>

// The message of the E that `call` throws. A call that returns instead fails the test at the
// caller's line and gives an empty message; an exception of another type passes through.
template <class E, class Call>
QString ThrownMessage(Call&& call,
                      const std::source_location where = std::source_location::current()) {
    static_assert(std::is_base_of_v<Exception, E>);
    try {
        std::forward<Call>(call)();
    } catch (const E& e) {
        return e.Message();
    }
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "nothing was thrown";
    return {};
}
