#include "entry.h"

#include <memory>

#include "application.h"
#include "form1.h"
#include "startuperror.h"

int RunMainWindow(TApplication& application, const std::string& clientLibrary,
                  const std::function<void(TForm1&)>& started) {
  std::unique_ptr<TForm1> Form1;
  try {
    Form1 = std::make_unique<TForm1>(nullptr, clientLibrary);
  } catch (const std::exception& failure) {
    return ReportStartupError(failure);
  }
  Form1->show();
  if (started) started(*Form1);
  application.Run();
  // The window leaves the screen first; destroying it ends the transaction, then detaches.
  Form1->hide();
  Form1.reset();
  return 0;
}
