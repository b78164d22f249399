#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one error type of the library: every failure carries a text the user can act on.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A failure of the database engine; the message is the engine's own text.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A setting that cannot be used as it stands (for example a secret in a file others can read).
class EConfigError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be opened or created.
class EFileError : public Exception {
public:
    using Exception::Exception;
};
