#pragma once

#include <QString>

// Every message the library shows to the user goes through here.

// The simple message box: the text and one OK button.
void ShowMessage(const QString& text);
