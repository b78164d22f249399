#pragma once

#include <QSqlError>
#include <QString>

// The engine's own text for a failure, as the user should see it.
inline QString EngineMessage(const QSqlError& error) {
    const QString engine = error.databaseText();
    return engine.isEmpty() ? error.text() : engine;
}
