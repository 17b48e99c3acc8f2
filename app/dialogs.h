#pragma once
#include <QString>

class QDialog;
class QMessageBox;

// The error dialog: caption "Erro", the error icon, one OK.
void ShowErrorDialog(const QString& text);
// The plain message box: captioned with the application title, no icon, one OK.
void ShowMessage(const QString& text);

// One "OK" button, both the default and the cancel button (Enter, Esc and the close box).
void SetSingleOk(QMessageBox& box);

// A window that holds back from its widgets what changes faster than the screen shows (a
// scan's result lines, say). It is registered while it exists, and every box that opens
// first has it show everything it holds.
class THoldsBack {
 public:
  virtual void ShowHeldBack() = 0;

 protected:
  THoldsBack();
  ~THoldsBack();
  THoldsBack(const THoldsBack&) = delete;
  THoldsBack& operator=(const THoldsBack&) = delete;
};

// How a box behaves once the application is ending: the handlers' boxes close by themselves;
// the default error report, the start-up error box and the browse dialog wait for the user.
enum class TWhileEnding { Closes, Waits };

// Every box and dialog of the program opens here, so what comes before one and how it behaves
// while the application is ending are decided in one place.
int ExecModal(QDialog& box, TWhileEnding whileEnding = TWhileEnding::Closes);
// The application is ending: every box that closes while ending and is open closes as if
// cancelled.
void CloseModalBoxes();
