#include "CallLifecycle.h"

#include "Dialogs.h"
#include "Exception.h"
#include "HandlerGuard.h"
#include "Reaper.h"
#include "Settings.h"
#include "dmLedgrove.h"
#include "dmXml.h"
#include "formSelection.h"

#include <QCoreApplication>
#include <QDir>

#include <memory>

namespace {

// An object of the running call, published through its module-level reference while it lives.
template <class T>
class TCallObject {
public:
    explicit TCallObject(T*& reference) : reference_(reference) {}
    ~TCallObject() { Free(); }
    TCallObject(const TCallObject&) = delete;
    TCallObject& operator=(const TCallObject&) = delete;

    template <class... Args>
    T& Create(Args&&... arguments) {
        object_ = std::make_unique<T>(std::forward<Args>(arguments)...);
        reference_ = object_.get();
        return *object_;
    }
    void Free() {
        if (!object_)
            return;
        object_.reset();
        reference_ = nullptr;
    }
    // As Free, but the object goes on the reaper's thread: for one that holds nothing of the
    // call's other objects.
    void Reap() {
        reference_ = nullptr;
        Reaper().Free(std::move(object_));
    }
    T* operator->() const { return object_.get(); }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T*& reference_;
    std::unique_ptr<T> object_;
};

// Runs one step of the call; an error is shown in the simple message box. Nothing may reach the
// host, not even a failure to show the error.
template <class Step>
void Reporting(Step step) noexcept {
    Discarding([&] { ShowingErrors(ShowMessage, step); });
}

void Connect(TCorvaModule& module, const QString& connectionPath) {
    try {
        module.AdsConn.SetIsConnected(false);
        module.AdsConn.Password =
            ReadSecretSetting(QStringLiteral("DatabasePassword")).value_or(QString());
        module.AdsConn.SetConnectPath(connectionPath);
        module.AdsConn.SetIsConnected(true);
    } catch (const Exception&) {
        ShowMessage(QStringLiteral("Unable to connect to datapath: ") + connectionPath);
        throw;
    }
}

} // namespace

QString ConnectionPathFor(const QString& dataPath) {
    QString path = dataPath;
    if (path.endsWith(QDir::separator()))
        path.chop(1);
    return path + QDir::separator() + QLatin1String("Ledgrove.ADD");
}

void RunHandheldDataSelection(const THostArguments& arguments) noexcept {
    // What the last call left to free is freed before this one begins.
    Reaper().Wait();
    const QString connectionPath = ConnectionPathFor(arguments.DataPath);
    TCallObject<TXmlModule> xmlModule(XmlModule);
    TCallObject<TCorvaModule> corvaModule(CorvaModule);
    TCallObject<TfrmSelection> selection(frmSelection);

    Reporting([&] {
        TCorvaModule& module = corvaModule.Create();
        Connect(module, connectionPath);
        module.UserEmpID = arguments.EmpID;
        module.ProjectCondition = arguments.ProjectCondition;
        module.TaskCondition = arguments.TaskCondition;
        module.GetFirmOptions();
        TXmlModule& xml =
            xmlModule.Create(module.LocalDataPath, module.UserEmpID, ReadHandheldPassphrase());
        TfrmSelection& dialog = selection.Create(module, xml);
        // A dialog that is shown loads the stored selection once it is up; one that no one can
        // see loads it all the same, so that what the load has to say is said.
        if (!SelectionDialogShown())
            dialog.LoadStoredSelection();
        QCoreApplication::processEvents();
        ExecSelectionDialog(dialog);
    });

    Reporting([&] {
        if (corvaModule)
            corvaModule->AdsConn.SetIsConnected(false);
    });
    Reporting([&] {
        if (corvaModule)
            corvaModule->Preferences->SavePreferences();
    });
    // What the teardown hands to the reaper is freed once the teardown is done, not beside it.
    const TReaper::THold teardown(Reaper());
    Reporting([&] { selection.Free(); });
    Reporting([&] { corvaModule.Free(); });
    Reporting([&] { xmlModule.Reap(); });
}
