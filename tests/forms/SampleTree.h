#pragma once

#include "CheckTree.h"

#include <QStringList>

#include <vector>

// A validation tree in small: the root with a box; below it clients without one, each with the
// projects "<client> P1" and "<client> P2", each with the tasks "<project> T1" and "<project> T2".
struct TSampleTree {
    TCheckTreeNode* Root;
    std::vector<TCheckTreeNode*> Clients;
};

inline TCheckTreeNode* AddBoxedChild(TCheckTree& tree, TCheckTreeNode* parent,
                                     const QString& text) {
    TCheckTreeNode* node = tree.AddChild(parent, text);
    node->SetShowCheckbox(true);
    return node;
}

// Gives a client node its projects and tasks.
inline void AddSampleProjects(TCheckTree& tree, TCheckTreeNode* client) {
    for (const char* project : {" P1", " P2"}) {
        TCheckTreeNode* projectNode =
            AddBoxedChild(tree, client, client->Text() + QString::fromLatin1(project));
        for (const char* task : {" T1", " T2"})
            AddBoxedChild(tree, projectNode, projectNode->Text() + QString::fromLatin1(task));
    }
}

inline TSampleTree AddSampleTree(TCheckTree& tree, const QStringList& clients) {
    TSampleTree sample{AddBoxedChild(tree, nullptr, u"All Selected Clients"_qs), {}};
    for (const QString& name : clients) {
        TCheckTreeNode* client = tree.AddChild(sample.Root, name);
        AddSampleProjects(tree, client);
        sample.Clients.push_back(client);
    }
    return sample;
}

// The node after node in pre-order, going into its children when enter is set and it is open:
// the next row that a tree view shows.
inline TCheckTreeNode* NextRowNode(TCheckTreeNode* node, bool enter = true) {
    if (enter && node->HasChildren() && node->Expanded())
        return node->FirstChild();
    while (node && !node->NextSibling())
        node = node->Parent();
    return node ? node->NextSibling() : nullptr;
}
