#include "application.h"

#include <QAbstractEventDispatcher>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>

#include "dialogs.h"

namespace {
int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}
}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  WatchTerminationSignal();
}

TApplication::~TApplication() { ::signal(SIGTERM, SIG_DFL); }

// A system shutdown asks every program to end with SIGTERM: end as after a close, so the
// transaction is ended and the connection detached. The handler only writes to a socket; the
// loop does the rest.
void TApplication::WatchTerminationSignal() {
  if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
    return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    char buffer[16];
    [[maybe_unused]] ssize_t n = ::read(signalPipe[0], buffer, sizeof buffer);
    Terminate();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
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
