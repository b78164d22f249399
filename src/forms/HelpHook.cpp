#include "HelpHook.h"

#include "Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

namespace {

THelpHook* currentHook = nullptr;

// How long a viewer may take to end after it was asked to.
constexpr int ViewerEndMilliseconds = 2000;

struct TViewer {
    QString Program;
    QStringList Arguments;
};

// A CHM viewer on the PATH with the arguments that open the file at the context number: xchm
// has an option for a context id; kchmviewer opens the file at its start.
std::optional<TViewer> FindViewer(const QString& helpFile, int context) {
    const QString xchm = QStandardPaths::findExecutable(QStringLiteral("xchm"));
    if (!xchm.isEmpty())
        return TViewer{xchm, {QStringLiteral("--contextid=%1").arg(context), helpFile}};
    const QString kchmviewer = QStandardPaths::findExecutable(QStringLiteral("kchmviewer"));
    if (!kchmviewer.isEmpty())
        return TViewer{kchmviewer, {helpFile}};
    return std::nullopt;
}

} // namespace

THelpHook::THelpHook(QString helpFile) : helpFile_(std::move(helpFile)), previous_(currentHook) {
    currentHook = this;
}

THelpHook::~THelpHook() {
    // Out of the stack wherever it stands: a hook installed after it now falls back to the one
    // before it.
    for (THelpHook** link = &currentHook; *link; link = &(*link)->previous_) {
        if (*link == this) {
            *link = previous_;
            break;
        }
    }
    for (const TTopicViewer& viewer : viewers_) {
        QProcess& process = *viewer.Process;
        if (process.state() == QProcess::NotRunning)
            continue;
        process.terminate();
        if (!process.waitForFinished(ViewerEndMilliseconds)) {
            process.kill();
            process.waitForFinished(ViewerEndMilliseconds);
        }
    }
}

void THelpHook::RequestHelp(int context) {
    if (currentHook)
        currentHook->ShowTopic(context);
}

QString THelpHook::HostHelpFile() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zebpdate.chm"));
}

void THelpHook::ShowTopic(int context) {
    const std::optional<TViewer> viewer = FindViewer(helpFile_, context);
    if (!viewer) {
        ShowMessage(QStringLiteral("MS Html Help is not installed on this PC."));
        return;
    }
    std::erase_if(viewers_, [](const TTopicViewer& running) {
        return running.Process->state() == QProcess::NotRunning;
    });
    if (std::ranges::any_of(viewers_, [context](const TTopicViewer& running) {
            return running.Context == context;
        }))
        return;
    auto process = std::make_unique<QProcess>();
    process->setProgram(viewer->Program);
    process->setArguments(viewer->Arguments);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    viewers_.push_back({context, std::move(process)});
}
