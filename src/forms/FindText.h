#pragma once

#include <QString>

// A text as the find boxes compare it: without letter case and accents, so that "zur" finds
// "Zürich" and "cafe" finds "Çafé".
QString FoldedForFind(const QString& text);
