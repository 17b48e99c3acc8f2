#pragma once
#include <QApplication>
#include <QString>
#include <exception>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "errors.h"

// The silent failure: it ends a handler without a report.
ORPHAN_EXCEPTION_CLASS(EAbort, Exception);

// What is settled before the application object is made:
// - SIGTERM blocked in this thread before any other thread starts, so that every thread
//   inherits the block and the loop alone reads the signal;
// - Qt's own UNIX event dispatcher in place of glib's: a scan processes pending messages
//   twice per detail row, and glib's prepare and check add a quarter to each such pass;
// - the program reads no command line, so Qt gets none to act on (-reverse, -style, ...):
//   its only argument is the program's name.
struct TApplicationStart {
  explicit TApplicationStart(const char* programName);
  std::string ProgramName;
  int Argc = 1;
  char* Argv[2] = {nullptr, nullptr};
};

// The application object: its title, and the default report of failures that escape a handler.
class TApplication : private TApplicationStart, public QApplication {
 public:
  // The program's command line; only its name, argv[0], is used.
  TApplication(int argc, char** argv);
  ~TApplication() override;

  static TApplication* Instance();

  const QString& Title() const { return title_; }
  void SetTitle(const QString& title) { title_ = title; }

  // Runs a handler where its event is dispatched; what escapes it is reported here, so no
  // exception unwinds through Qt's own frames.
  static void Dispatch(const std::function<void()>& handler);
  // The default error report: EAbort is dropped, anything else shown in a stop box.
  void HandleException(const std::exception& e);

  bool notify(QObject* receiver, QEvent* event) override;

  // The message loop: takes and dispatches events until the application is terminating.
  void Run();
  // Asks the loop to end after the event in hand; the main window's close does this.
  void Terminate();
  // Set by Terminate, and never cleared while the program runs: a running scan goes on, and
  // the modal boxes shown meanwhile close by themselves.
  bool Terminated() const { return terminated_; }
  // For tests that run the program's loop more than once in one process.
  void ClearTerminated() { terminated_ = false; }

 protected:
  // A quit asked of the application (the session manager's, at log-off) ends it like a close.
  bool event(QEvent* event) override;

 private:
  void WatchTerminationSignal();

  QString title_;
  bool terminated_ = false;
  std::atomic<bool> stopping_{false};
  std::thread signalThread_;
};

// The report's text: "." added when the message is not empty and its last character's code is
// above that of "." itself.
QString ErrorReportText(const QString& message);

// The title for boxes shown even before the application object is a TApplication.
QString ApplicationTitle();
