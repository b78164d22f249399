#pragma once

#include "CheckTree.h"

#include <initializer_list>
#include <stdexcept>
#include <string>

// The node at the rows given from the top level down ({0, 1}: the second child of the first
// top-level node); never null. A node that is not there throws, so that the running test fails
// with what was missing instead of the suite crashing on it.
inline TCheckTreeNode* NodeAt(const TCheckTree& tree, std::initializer_list<int> rows) {
    TCheckTreeNode* node = nullptr;
    std::string path;
    for (const int row : rows) {
        path += (path.empty() ? "" : ", ") + std::to_string(row);
        const int count = node ? node->ChildCount() : tree.TopCount();
        if (row < 0 || row >= count)
            throw std::runtime_error("the tree has no node at rows {" + path + "}");
        node = node ? node->Child(row) : tree.TopNode(row);
    }
    if (!node)
        throw std::invalid_argument("NodeAt needs at least one row");
    return node;
}
