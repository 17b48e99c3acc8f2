// The window's tests run in one application object, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include "application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  TApplication app(argc, argv);
  app.SetTitle(QStringLiteral("Firebird - Quenlith"));
  return RUN_ALL_TESTS();
}
