#include "application.h"

#include <QAbstractEventDispatcher>

#include <pthread.h>
#include <signal.h>

#include <QMessageBox>
#include <QPushButton>

#include "dialogs.h"

namespace {

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  return set;
}

// Posted by the signal's thread; handled in the loop.
const QEvent::Type kTerminationSignal = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

TApplicationStart::TApplicationStart(const char* programName)
    : ProgramName(programName && *programName ? programName : "orphan-checker") {
  const sigset_t set = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  qputenv("QT_NO_GLIB", "1");
  Argv[0] = ProgramName.data();
}

TApplication::TApplication(int argc, char** argv)
    : TApplicationStart(argc > 0 ? argv[0] : nullptr), QApplication(Argc, Argv) {
  WatchTerminationSignal();
}

TApplication::~TApplication() {
  if (!signalThread_.joinable()) return;
  stopping_ = true;
  pthread_kill(signalThread_.native_handle(), SIGTERM);
  signalThread_.join();
}

// A system shutdown asks every program to end with SIGTERM: end as after a close, so the
// transaction is ended and the connection detached. The signal is blocked in every thread
// (the client library would otherwise take it and drop its attachments at once) and waited
// for by a thread of its own, which hands it to the loop as an event: a descriptor in the
// loop would cost every pass of the scan's message processing a little.
void TApplication::WatchTerminationSignal() {
  signalThread_ = std::thread([this] {
    const sigset_t set = TerminationSignals();
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0 || stopping_) return;
      QCoreApplication::postEvent(this, new QEvent(kTerminationSignal));
    }
  });
}

void TApplication::Run() {
  while (!terminated_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TApplication::Terminate() {
  terminated_ = true;
  CloseModalBoxes();
  // Wakes the loop should it be waiting for an event.
  if (QAbstractEventDispatcher* dispatcher = eventDispatcher()) dispatcher->wakeUp();
}

bool TApplication::event(QEvent* e) {
  if (e->type() == QEvent::Quit || e->type() == kTerminationSignal) {
    Terminate();
    return true;
  }
  return QApplication::event(e);
}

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
  ExecModal(box, TWhileEnding::Waits);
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
