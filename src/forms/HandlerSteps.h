#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TAdsConnection;

// The reading steps of one bulk handler, each run under the name the user knows it by, such as
// "Auto Select: tasks". They run in order until one fails; the steps after it do not run, and
// what a step added before it failed stays. A closing step (sorting, recounting) runs whatever
// failed before it. Each failure is shown later in one box that names the step and gives the
// error's own text. While a step reads from the connection, its name is what the progress window
// shows.
class THandlerSteps {
public:
    explicit THandlerSteps(TAdsConnection& connection) : connection_(connection) {}

    // Runs the step unless an earlier one failed; true when it ran to its end.
    bool Run(const QString& name, const std::function<void()>& step);
    // Runs the step even after a failure; true when it ran to its end.
    bool RunAlways(const QString& name, const std::function<void()>& step);
    bool Failed() const { return !failures_.isEmpty(); }

    // Shows each failure once, in a box of its own. Called once the tree's update bracket and
    // the read transaction have ended, so that no box waits inside them.
    void ShowFailures();

    // The text of the box for a step that failed with the error's message.
    static QString FailureText(const QString& name, const QString& message);

private:
    TAdsConnection& connection_;
    QStringList failures_;
};
