/*
 * Turns a check tree into lists of strings that the tests can compare as a whole. TreeText follows
 * NextNode through all levels, while TopTexts follows NextSibling and so stays on the top level.
 */
#include "TreeText.h"

QStringList TreeText(const TCheckTree& tree) {
    QStringList lines;
    for (const TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode()) {
        // A checked node at level 1 with both keys 0 gives "  General {0|0} [x]".
        QString line = QString(node->Level() * 2, QLatin1Char(' ')) + node->Text() +
                       QLatin1String(" {") + node->Key1() + QLatin1Char('|') + node->Key2() +
                       QLatin1Char('}');
        if (node->ShowCheckbox())
            line += node->Checked() ? QLatin1String(" [x]") : QLatin1String(" [ ]");
        if (node->Expanded())
            line += QLatin1String(" +");
        lines << line;
    }
    return lines;
}

QStringList TopTexts(const TCheckTree& tree) {
    QStringList texts;
    for (const TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextSibling())
        texts << node->Text();
    return texts;
}
