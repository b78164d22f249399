#pragma once

#include <QLineEdit>
#include <QString>
#include <QValidator>

// Turns the letters typed or pasted into an edit to upper case; text already in the edit when
// it is switched on stays as it is.
class TUpperCaseEntry : public QValidator {
    Q_OBJECT
public:
    static void Set(QLineEdit& edit, bool upperCase);

    State validate(QString& input, int& pos) const override;

private:
    explicit TUpperCaseEntry(QLineEdit& edit);

    QString previous_;
};
