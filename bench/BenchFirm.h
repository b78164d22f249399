#pragma once

#include "ModuleFixture.h"

#include <QString>

// The folder of a demo firm with the given number of client records, generated once per
// process. On the server engine the firm is on a throwaway PostgreSQL cluster of the process's
// own (Unix socket only), started at the first need and removed when the process ends.
QString BenchFirmFolder(int clients, TFirmEngine engine = TFirmEngine::Embedded);

// Opens the client table as the client lookup does: in name order, dropped clients hidden.
void OpenClientsByName(TAdsTable& clients);

// The engine work that the tree functions do for one new client, through the same data layer,
// reading every field they read: its open projects with their open tasks, or its contacts. The
// characters read are returned, so that no read can be left out.
qsizetype ReadClientProjects(TCorvaModule& module, const QString& clientID,
                             const QString& engagement);
qsizetype ReadClientContacts(TCorvaModule& module, const QString& clientID,
                             const QString& engagement);
