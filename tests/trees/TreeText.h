#pragma once

#include "CheckTree.h"

#include <QStringList>

// One line per node in pre-order: indented by level, the text, the keys in braces, "[x]" or
// "[ ]" for a shown check box and "+" when expanded.
QStringList TreeText(const TCheckTree& tree);

// The texts of the top-level nodes in order.
QStringList TopTexts(const TCheckTree& tree);
