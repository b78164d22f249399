#include "BenchFirm.h"

#include "DemoFirm.h"
#include "dmLedgrove.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <initializer_list>
#include <map>
#include <stdexcept>
#include <utility>

namespace {

qsizetype ReadFields(const TAdsQuery& query, std::initializer_list<const char*> fields) {
    qsizetype characters = 0;
    for (const char* field : fields)
        characters += query.FieldByName(QString::fromLatin1(field)).AsString().size();
    return characters;
}

class TBenchCluster {
public:
    TBenchCluster()
        : folder_(QStringLiteral("/tmp/pdaselect-bench-pg-%1")
                      .arg(QCoreApplication::applicationPid())) {
        if (Run(QStringLiteral("start")) != 0)
            throw std::runtime_error("the benchmarks' PostgreSQL cluster did not start");
    }
    ~TBenchCluster() { Run(QStringLiteral("stop")); }
    TBenchCluster(const TBenchCluster&) = delete;
    TBenchCluster& operator=(const TBenchCluster&) = delete;

    QString Uri(const QString& database) const {
        return QStringLiteral("postgresql:///%1?host=%2").arg(database, folder_);
    }

private:
    int Run(const QString& command) const {
        return QProcess::execute(QStringLiteral("bash"),
                                 {QStringLiteral(PG_CLUSTER_SCRIPT), command, folder_});
    }

    QString folder_;
};

} // namespace

QString BenchFirmFolder(int clients, TFirmEngine engine) {
    static QTemporaryDir root;
    static std::map<std::pair<int, TFirmEngine>, QString> built;
    auto found = built.find({clients, engine});
    if (found == built.end()) {
        const bool server = engine == TFirmEngine::Server;
        const QString name =
            (server ? QStringLiteral("server") : QString()) + QString::number(clients);
        const QString folder = QDir(root.path()).filePath(name);
        TDemoFirmOptions options{.Clients = clients, .Seed = 1};
        if (server) {
            static TBenchCluster cluster;
            options.ServerUri = cluster.Uri(QStringLiteral("firm") + name);
            options.ServerPassword = TestServerPassword;
        }
        GenerateDemoFirm(folder, options);
        found = built.emplace(std::pair(clients, engine), folder).first;
    }
    return found->second;
}

qsizetype ReadClientProjects(const QString& clientID, const QString& engagement) {
    qsizetype characters = 0;
    TAdsQuery& projects = CorvaModule->qryProjects;
    projects.Reopen(
        {{QStringLiteral("ClientID"), clientID}, {QStringLiteral("Engagement"), engagement}});
    for (; !projects.Eof(); projects.Next()) {
        const QString project = projects.FieldByName(QStringLiteral("Project")).AsString();
        characters += project.size() + ReadFields(projects, {"Name"});
        TAdsQuery& tasks = CorvaModule->qryTasks;
        tasks.Reopen({{QStringLiteral("ClientID"), clientID},
                      {QStringLiteral("Engagement"), engagement},
                      {QStringLiteral("Project"), project}});
        for (; !tasks.Eof(); tasks.Next())
            characters += ReadFields(tasks, {"TaskID", "Name"});
        tasks.Close();
    }
    projects.Close();
    return characters;
}

qsizetype ReadClientContacts(const QString& clientID, const QString& engagement) {
    qsizetype characters = 0;
    TAdsQuery& contacts = CorvaModule->qryContacts;
    contacts.Reopen(
        {{QStringLiteral("ClientID"), clientID}, {QStringLiteral("Engagement"), engagement}});
    for (; !contacts.Eof(); contacts.Next())
        characters +=
            ReadFields(contacts, {"FirstName", "LastName", "PrimaryContact", "ReferenceNumber"});
    contacts.Close();
    return characters;
}
