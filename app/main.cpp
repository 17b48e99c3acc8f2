/*
 * Makes the application object before any widget, then returns RunMainWindow's exit code.
 */
#include "application.h"
#include "entry.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("Firebird - Quenlith"));
  return RunMainWindow(application);
}
