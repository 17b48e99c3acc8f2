#include "application.h"

#include <QMessageBox>
#include <QPushButton>

#include "dialogs.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TApplication* TApplication::Instance() { return dynamic_cast<TApplication*>(QCoreApplication::instance()); }

QString ApplicationTitle() {
  if (TApplication* app = TApplication::Instance()) return app->Title();
  return QString();
}

QString ErrorReportText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
  return message;
}

void TApplication::HandleException(const std::exception& e) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  // No parent: the box disables every window of the program and centres on the screen. It
  // waits for OK even while the application is quitting.
  QMessageBox box(QMessageBox::Critical, title_, ErrorReportText(QString::fromUtf8(e.what())));
  SetSingleOk(box);
  box.exec();
}

void TApplication::Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    if (TApplication* app = Instance()) app->HandleException(e);
  }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // Last guard for code of ours that runs outside Dispatch.
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    HandleException(e);
  }
  return false;
}
