#include "application.h"
#include "form1.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("Firebird - Quenlith"));
  TForm1 form;
  form.show();
  return application.exec();
}
