#pragma once

class QDialog;
class QKeyEvent;

// The keys of a dialog with no default button: Enter and Return press the button that has the
// focus and nothing else, Escape does nothing. Returns whether the key was one of them (and
// is then accepted); a dialog passes any other key on to QDialog.
bool HandleNoDefaultButtonKey(QDialog& dialog, QKeyEvent& event);
