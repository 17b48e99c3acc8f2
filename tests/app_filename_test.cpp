#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "filename.h"

namespace {

struct Case {
  const char* text;  // "%" stands for the temporary folder
  const char* name;
};

std::string Expand(const char* s, const std::string& dir) {
  std::string out = s;
  for (std::size_t at; (at = out.find('%')) != std::string::npos;) out.replace(at, 1, dir);
  return out;
}

TEST(FileNameFromText, FollowsTheFieldsReadingRule) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const std::string dir = tmp.path().toStdString();
  QDir(tmp.path()).mkdir(QStringLiteral("pasta com espaço"));
  for (const char* f : {"/pasta com espaço/base de dados.fdb", "/simples.fdb"}) {
    QFile file(QString::fromStdString(dir + f));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const std::string longWord(300, 'x');

  const Case cases[] = {
      // A text naming an existing file is taken whole, blanks and all.
      {"%/pasta com espaço/base de dados.fdb", "%/pasta com espaço/base de dados.fdb"},
      // Quoted, as the browse button writes it: the quotes go.
      {"\"%/pasta com espaço/base de dados.fdb\"", "%/pasta com espaço/base de dados.fdb"},
      // No such file: only the part before the first blank.
      {"%/pasta com espaço/outra base.fdb", "%/pasta"},
      // A directory is no file.
      {"%/pasta com espaço", "%/pasta"},
      // Leading blanks, control characters and empty quote pairs are skipped.
      {"   %/simples.fdb", "%/simples.fdb"},
      {"\t\r\n%/simples.fdb", "%/simples.fdb"},
      {" \"\" \"\"  /x/y.fdb resto", "/x/y.fdb"},
      {"\"\"/x/y.fdb", "/x/y.fdb"},
      // A word ends at the first blank or control character outside quotes.
      {"/x/y.fdb\tz", "/x/y.fdb"},
      {"/x/y.fdb\x1fz", "/x/y.fdb"},
      // A group in the middle of a word.
      {"a\"b c\"d e", "ab cd"},
      // An unclosed quote takes the rest of the text.
      {"\"/x/sem fim e mais", "/x/sem fim e mais"},
      {"/x/\"sem fim", "/x/sem fim"},
      // Nothing to read.
      {"", ""},
      {"    ", ""},
      {"\"", ""},
      {"\"\"", ""},
      {" \"\" ", ""},
      // Accented letters belong to the word.
      {"/dados/ação.fdb resto", "/dados/ação.fdb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameFromText(Expand(c.text, dir)), Expand(c.name, dir)) << "text: " << c.text;
  }
  // No limit on the length of a word.
  EXPECT_EQ(FileNameFromText(longWord + " resto"), longWord);
  EXPECT_EQ(FileNameFromText("\"" + longWord + " " + longWord + "\""), longWord + " " + longWord);
}

TEST(TextForChosenPath, QuotesAPathWithABlankOnly) {
  EXPECT_EQ(TextForChosenPath("/dados/base.fdb"), "/dados/base.fdb");
  EXPECT_EQ(TextForChosenPath("/meus dados/base.fdb"), "\"/meus dados/base.fdb\"");
  EXPECT_EQ(TextForChosenPath("\"/meus dados/base.fdb\""), "\"/meus dados/base.fdb\"");
  // Written back, it reads back whole.
  EXPECT_EQ(FirstWord(TextForChosenPath("/meus dados/base.fdb")), "/meus dados/base.fdb");
}

}  // namespace
