#include "application.h"

#include <QAbstractEventDispatcher>

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>

#include "dialogs.h"

TSignalMask::TSignalMask() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  WatchTerminationSignal();
}

TApplication::~TApplication() = default;

// A system shutdown asks every program to end with SIGTERM: end as after a close, so the
// transaction is ended and the connection detached. The signal is blocked in every thread
// (the client library would otherwise take it and drop its attachments at once) and read here,
// in the loop, from a signal descriptor.
void TApplication::WatchTerminationSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  const int fd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) return;
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this, fd] {
    signalfd_siginfo info;
    while (::read(fd, &info, sizeof info) == sizeof info) {
    }
    Terminate();
  });
}

void TApplication::Run() {
  while (!terminated_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TApplication::Terminate() {
  terminated_ = true;
  // Wakes the loop should it be waiting for an event.
  if (QAbstractEventDispatcher* dispatcher = eventDispatcher()) dispatcher->wakeUp();
}

bool TApplication::event(QEvent* e) {
  if (e->type() == QEvent::Quit) {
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
