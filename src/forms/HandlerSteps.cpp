/*
 * Turns the errors that named steps throw into texts to show later. Both run methods add to
 * failures_, which makes Run skip its step until ShowFailures empties the list.
 */
#include "HandlerSteps.h"

#include "Dialogs.h"
#include "Exception.h"
#include "ReadingStep.h"

#include <exception>

bool THandlerSteps::Run(const QString& name, const std::function<void()>& step) {
    return !Failed() && RunAlways(name, step);
}

bool THandlerSteps::RunAlways(const QString& name, const std::function<void()>& step) {
    QString message;
    try {
        // The guard is gone before either catch body runs.
        const TReadingStep reading(connection_, name);
        step();
        return true;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    }
    failures_.append(FailureText(name, message));
    return false;
}

void THandlerSteps::ShowFailures() {
    // Taken out first, so a box that throws cannot bring back texts already shown.
    const QStringList failures = std::exchange(failures_, {});
    for (const QString& failure : failures)
        ShowErrorBox(failure);
}

QString THandlerSteps::FailureText(const QString& name, const QString& message) {
    const QString reason =
        message.trimmed().isEmpty()
            ? QStringLiteral("The database engine stopped it without giving a reason.")
            : message;
    // One arg call fills both places, so a "%2" inside the name stays as text.
    return QStringLiteral("%1 did not complete.\n\n%2\n\nWhat was added before it stays in the "
                          "selection.")
        .arg(name, reason);
}
