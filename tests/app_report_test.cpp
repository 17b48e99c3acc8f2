/*
 * Checks how a failure becomes the text and the box the user sees. ErrorReportText is tested
 * alone; then exceptions are thrown inside TApplication::Dispatch and the resulting boxes are read
 * from a ModalWatcher, which must exist first because it closes them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app_fixture.h"
#include "application.h"

namespace {

// The limit is '.' itself, code 46: ')' is 41 and '-' 45, so nothing is added, while '/' is 47 and
// '9' is 57, so both get the full stop.
TEST(ErrorReportText, AddsAFullStopAfterACharacterAboveIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"Database name não definido", "Database name não definido."},
      {"Já termina.", "Já termina."},
      {"parêntese)", "parêntese)"},
      {"exclamação!", "exclamação!"},
      {"hífen-", "hífen-"},          // 45
      {"barra/", "barra/."},         // 47
      {"número 9", "número 9."},
      {"não", "não."},               // accented last letter
      {"linhas\r\n", "linhas\r\n"},  // control characters are below
  };
  for (const auto& [message, shown] : cases)
    EXPECT_EQ(ErrorReportText(QString::fromUtf8(message)), QString::fromUtf8(shown)) << message;
}

TEST(DefaultErrorReport, DropsEAbortAndShowsAnyOtherFailure) {
  ModalWatcher watch;
  TApplication::Dispatch([] { throw EAbort("silencioso"); });
  EXPECT_TRUE(watch.Boxes.empty());

  bool after = false;
  TApplication::Dispatch([&] {
    throw EDatabaseError("Falhou sem ponto");
    after = true;
  });
  TApplication::Dispatch([] { throw std::runtime_error("Outra falha."); });
  // Still false: Dispatch catches the exception outside the lambda and does not resume it.
  EXPECT_FALSE(after);
  ASSERT_EQ(watch.Boxes.size(), 2u);
  EXPECT_EQ(watch.Boxes[0].Title, "Firebird - Quenlith");
  EXPECT_EQ(watch.Boxes[0].Text, "Falhou sem ponto.");
  EXPECT_EQ(watch.Boxes[0].Icon, QMessageBox::Critical);
  EXPECT_EQ(watch.Boxes[0].Buttons, QStringList{"OK"});
  EXPECT_EQ(watch.Boxes[1].Text, "Outra falha.");
}

}  // namespace
