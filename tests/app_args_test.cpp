// The program reads no command line: Qt's own options given to it change nothing. Qt reads
// them when the application object is made, and a process makes one, so this test has an
// executable of its own.
#include <gtest/gtest.h>

#include <QFile>
#include <QStyle>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "application.h"

namespace {

TEST(CommandLine, QtsOwnOptionsChangeNothing) {
  EXPECT_EQ(QGuiApplication::platformName().toStdString(), "offscreen");  // not "minimal"
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
  EXPECT_NE(QApplication::style()->name().toLower().toStdString(), "windows");
  EXPECT_EQ(qApp->styleSheet().toStdString(), "");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  const QString sheet = dir.filePath("red.qss");
  QFile file(sheet);
  if (!file.open(QIODevice::WriteOnly) || file.write("* { color: red; }") < 0) return 2;
  file.close();
  std::vector<std::string> args = {argv[0], "-reverse", "-style", "windows", "-stylesheet",
                                   sheet.toStdString(), "-platform", "minimal"};
  std::vector<char*> commandLine;
  for (std::string& a : args) commandLine.push_back(a.data());
  commandLine.push_back(nullptr);
  TApplication app(static_cast<int>(args.size()), commandLine.data());
  return RUN_ALL_TESTS();
}
