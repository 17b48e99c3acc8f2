#pragma once
// Helpers for the window's tests: databases made with isql-fb, and a watcher that reads and
// closes the modal boxes the window opens.
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

class TForm1;

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Creates a database file at path holding the statements (DDL and inserts, committed).
void MakeDatabase(const QString& path, const std::string& statements);

// The three tables with the given pairs; a table whose list is nullptr is not created.
using Pairs = std::vector<std::pair<int, int>>;
std::string Schema(const Pairs* exp, const Pairs* lau, const Pairs* res);

struct BoxSeen {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QStringList Buttons;
};

// Polls for the active modal widget; a message box is recorded and closed with its OK button.
// Other modal widgets go to OnOtherModal, which must close them.
class ModalWatcher : public QObject {
 public:
  ModalWatcher();
  std::vector<BoxSeen> Boxes;
  std::function<void(QWidget*)> OnOtherModal;
  // Runs inside a box before it is closed.
  std::function<void(const BoxSeen&)> OnBox;

 private:
  void Poll();
  QTimer timer_;
};

// Runs the action once, inside the scan, when the status line names the given row.
class RowHook : public QObject {
 public:
  RowHook(TForm1& form, int row, std::function<void()> action);
  bool Fired() const { return fired_; }

 private:
  TForm1& form_;
  QString prefix_;
  std::function<void()> action_;
  bool fired_ = false;
  QTimer timer_;
};

// Result list lines, without the empty list's single empty line.
QStringList ResultLines(const TForm1& form);

void ClickConectar(TForm1& form);
void ClickProcurar(TForm1& form);
void ChooseRelation(TForm1& form, const QString& label);
