#pragma once

#include "AppTypes.h"
#include "CheckTree.h"

#include <QString>

#include <cstdint>

class TCorvaModule;

// The validation tree: the root "All Selected Clients"; below it the clients (Key1 client ID,
// Key2 engagement), their open projects (Key1 project ID) and the projects' open tasks (Key1
// task ID).
//
// The contacts tree: the three fixed nodes "All General Contacts", "All Primary Contacts" and
// "All Other Contacts", then the clients in key order (Key1 client ID, Key2 engagement), each
// with its "General" entry and its contacts (Key1 reference, Key2 the contact type as a decimal
// number: 0 general, 1 primary, 2 other).
//
// The functions that add clients read the firm through the data module they are given; engine
// errors propagate, and nodes added before an error stay.

// Check-box nodes and how many of them are checked.
struct TCheckCounts {
    std::int32_t Total = 0;
    std::int32_t Checked = 0;
};

// Validation tree

// The client node, new with its open projects and tasks, or the one already there (unchanged;
// checked is then not used).
TCheckTreeNode* AddValidationClient(TCorvaModule& module, TCheckTree& tree, QString clientName,
                                    QString clientID, QString engagement, bool checked);
// clientLevel 1 searches the children of the first top-level node (the validation root), any
// other value the top-level nodes (the contacts tree).
TCheckTreeNode* FindClientNode(TCheckTree& tree, QString clientID, QString engagement,
                               int clientLevel);
void AddClientProjects(TCorvaModule& module, TCheckTree& tree, TCheckTreeNode* clientNode,
                       bool checked);
TCheckTreeNode* AddProjectNode(TCorvaModule& module, TCheckTree& tree, TCheckTreeNode* clientNode,
                               QString projectID, QString projectName, bool checked);
void AddProjectTasks(TCorvaModule& module, TCheckTree& tree, TCheckTreeNode* projectNode,
                     bool checked);
TCheckTreeNode* AddTaskNode(TCheckTree& tree, TCheckTreeNode* projectNode, QString taskID,
                            QString taskName, bool checked);
// Checks every child of node whose Key1 is key and, when subKey is not empty, every child of
// such a child whose Key1 is subKey.
void CheckChildrenByKey(TCheckTreeNode* node, QString key, QString subKey);
// The root shows a check box exactly when some client has children.
void UpdateValidationRoot(TCheckTree& tree);
// Sets Checked on every node that shows a check box.
void SetAllClientsChecked(TCheckTree& tree, bool value);
// The check-box nodes below the root: projects and tasks.
void CountValidationClients(TCheckTree& tree, TCheckCounts& counts);
// The client name of a client node's text: the text after its third blank.
QString ExtractClientName(QString text);

// Contacts tree

// The fixed nodes' captions, in the order of the contact types they stand for.
inline const QString FixedContactCaptions[] = {QStringLiteral("All General Contacts"),
                                               QStringLiteral("All Primary Contacts"),
                                               QStringLiteral("All Other Contacts")};

TCheckTreeNode* AddContactClient(TCorvaModule& module, TCheckTree& tree, QString clientName,
                                 QString clientID, QString engagement, bool checked);
// The client node before which a new client goes, or none (append).
TCheckTreeNode* FindContactInsertPoint(TCheckTree& tree, QString clientID, QString engagement);
void AddClientContacts(TCorvaModule& module, TCheckTree& tree, TCheckTreeNode* clientNode,
                       bool checked);
TCheckTreeNode* AddContactNode(TCheckTree& tree, TCheckTreeNode* clientNode, QString text,
                               QString reference, std::uint8_t contactType, bool checked);
// Every row of the client table under its present filter; the table is left closed, with its
// index as it was.
void AddAllContactClients(TCorvaModule& module, TCheckTree& tree);
void CopyValidationClientsToContacts(TCorvaModule& module, TCheckTree& validationTree,
                                     TCheckTree& contactsTree);
// The clients whose partner, manager, office and group lie in the complete pairs of bounds.
// Without a complete pair the statement is not valid and the engine's error propagates.
void AddContactClientsByRanges(TCorvaModule& module, TCheckTree& tree, TContactRanges ranges);
// Exchanges a pair whose start sorts after its stop (CompareCodePoints).
void OrderRange(QString& start, QString& stop);
// Appends "column >= 'start' AND column <= 'stop'" (joined by " AND ") when both bounds are
// given; the bounds are SQL literals.
void AppendRangeCondition(const QString& column, const QString& start, const QString& stop,
                          QString& condition);
void SetContactsOfTypeChecked(TCheckTree& tree, bool value, std::uint8_t contactType);
void CountContactsByType(TCheckTree& tree, TCheckCounts& general, TCheckCounts& primary,
                         TCheckCounts& other);
