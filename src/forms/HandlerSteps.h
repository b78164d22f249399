#pragma once

#include <QString>

#include <functional>

// The reading steps of one bulk handler, each run under the name the user knows it by, such as
// "Auto Select: tasks". They run in order until one fails: its error is shown in one box that
// names the step and gives the error's own text, and the steps after it do not run. What a step
// added before it failed stays. A closing step (sorting, recounting) runs whatever failed before
// it.
class THandlerSteps {
public:
    // Runs the step unless an earlier one failed; true when it ran to its end.
    bool Run(const QString& name, const std::function<void()>& step);
    // Runs the step even after a failure; true when it ran to its end.
    bool RunAlways(const QString& name, const std::function<void()>& step);
    bool Failed() const { return failed_; }

    // The text of the box for a step that failed with the error's message.
    static QString FailureText(const QString& name, const QString& message);

private:
    bool failed_ = false;
};
