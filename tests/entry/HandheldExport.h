#pragma once

#include <QLibrary>

#include <gtest/gtest.h>

#include <pdaselect/pdaselect.h>

// The export of the real shared library, loaded at run time once; a library without it fails
// the test.
inline THandheldDataSelection Export() {
    static QLibrary library(QStringLiteral(PDASELECT_LIBRARY));
    const auto symbol =
        reinterpret_cast<THandheldDataSelection>(library.resolve("HandheldDataSelection"));
    EXPECT_NE(symbol, nullptr) << library.errorString().toStdString();
    return symbol;
}
