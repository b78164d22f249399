/*
 * Makes demo firms for the benchmarks and holds the reads and table setup that they share. A firm
 * is generated at the first request for its size and engine, and its folder is handed out again
 * afterwards, so the benchmarks of one process work on the same data. The read functions drive the
 * module's own query objects row by row and add up the lengths of the field texts, a sum that
 * depends on the reads having been done.
 */
#include "BenchFirm.h"

#include "DemoFirm.h"
#include "ThrowawayCluster.h"
#include "dmLedgrove.h"

#include <QDir>
#include <QTemporaryDir>

#include <initializer_list>
#include <map>
#include <utility>

namespace {

qsizetype ReadFields(const TAdsQuery& query, std::initializer_list<const char*> fields) {
    qsizetype characters = 0;
    for (const char* field : fields)
        characters += query.FieldByName(QString::fromLatin1(field)).AsString().size();
    return characters;
}

} // namespace

QString BenchFirmFolder(int clients, TFirmEngine engine) {
    // The directory goes when the process ends, and the firms in it with it.
    static QTemporaryDir root;
    static std::map<std::pair<int, TFirmEngine>, QString> built;
    auto found = built.find({clients, engine});
    if (found == built.end()) {
        const bool server = engine == TFirmEngine::Server;
        // Size and engine both enter the name: 50000 clients give the folder "50000" when embedded
        // and "server50000" on the server, so the two never collide.
        const QString name =
            (server ? QStringLiteral("server") : QString()) + QString::number(clients);
        const QString folder = QDir(root.path()).filePath(name);
        TDemoFirmOptions options{.Clients = clients, .Seed = 1};
        if (server) {
            // Static within the branch: a run that asks for embedded firms only never starts a
            // cluster, and later server firms share the one already running.
            static TThrowawayCluster cluster(QStringLiteral("bench"));
            options.ServerUri = cluster.Uri(QStringLiteral("firm") + name);
            options.ServerPassword = TestServerPassword;
        }
        GenerateDemoFirm(folder, options);
        found = built.emplace(std::pair(clients, engine), folder).first;
    }
    return found->second;
}

qsizetype ReadClientProjects(TCorvaModule& module, const QString& clientID,
                             const QString& engagement) {
    qsizetype characters = 0;
    TAdsQuery& projects = module.qryProjects;
    projects.Reopen(
        {{QStringLiteral("ClientID"), clientID}, {QStringLiteral("Engagement"), engagement}});
    // There is no First() here: the loop counts on Reopen leaving the query at its first row.
    for (; !projects.Eof(); projects.Next()) {
        const QString project = projects.FieldByName(QStringLiteral("Project")).AsString();
        characters += project.size() + ReadFields(projects, {"Name"});
        // Tasks need a query object of their own, since the projects query stays open at its
        // current row while they are read.
        TAdsQuery& tasks = module.qryTasks;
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

qsizetype ReadClientContacts(TCorvaModule& module, const QString& clientID,
                             const QString& engagement) {
    qsizetype characters = 0;
    TAdsQuery& contacts = module.qryContacts;
    contacts.Reopen(
        {{QStringLiteral("ClientID"), clientID}, {QStringLiteral("Engagement"), engagement}});
    for (; !contacts.Eof(); contacts.Next())
        characters +=
            ReadFields(contacts, {"FirstName", "LastName", "PrimaryContact", "ReferenceNumber"});
    contacts.Close();
    return characters;
}

void OpenClientsByName(TAdsTable& clients) {
    clients.SetIndexName(QStringLiteral("BYNAME"));
    clients.SetFiltered(true);
    clients.Open();
}
