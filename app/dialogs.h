#pragma once
#include <QString>

class QMessageBox;

// The error dialog: caption "Erro", the error icon, one OK.
void ShowErrorDialog(const QString& text);
// The plain message box: captioned with the application title, no icon, one OK.
void ShowMessage(const QString& text);

// One "OK" button, both the default and the cancel button (Enter, Esc and the close box).
void SetSingleOk(QMessageBox& box);

// Every modal box of the handlers is shown here, so how it behaves while the application is
// ending is decided in one place.
int ExecModal(QMessageBox& box);
// The application is ending: every box that ExecModal has open closes as if cancelled.
void CloseModalBoxes();
