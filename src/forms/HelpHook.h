#pragma once

#include <QString>

#include <memory>
#include <vector>

class QProcess;

// Routes the program's help requests to one CHM file while it lives. Hooks stack: a dialog that
// installs its own hook gets the requests until its hook goes, and then the previous hook has
// them again; a hook may go before the ones installed after it. The viewers a hook started are
// ended when it goes. A topic whose viewer still runs is not opened a second time.
class THelpHook {
public:
    explicit THelpHook(QString helpFile);
    ~THelpHook();
    THelpHook(const THelpHook&) = delete;
    THelpHook& operator=(const THelpHook&) = delete;

    // Opens the help topic of the context number in the hook that is in force; without a hook
    // nothing happens.
    static void RequestHelp(int context);
    // "zebpdate.chm" in the folder of the process's program (the host, not this library).
    static QString HostHelpFile();

private:
    void ShowTopic(int context);

    struct TTopicViewer {
        int Context;
        std::unique_ptr<QProcess> Process;
    };

    QString helpFile_;
    THelpHook* previous_;
    std::vector<TTopicViewer> viewers_;
};
