// Text keys end to end: the list a search shows, run back through isql-fb, deletes exactly the
// detail rows that Firebird's own NOT EXISTS deletes, whatever the keys hold.
#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <cctype>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "form1.h"

namespace {

struct Row {
  std::string Key;  // PED_COD as isql-fb reads it: anything but plain text as a hex literal
  int Exp;
};

struct Case {
  const char* Name;
  const char* MasterType;  // PED_COD of EXP_EXAMESPEDIDOS
  const char* DetailType;  // PED_COD of LAU_LAUDO
  std::vector<Row> Master;
  std::vector<Row> Detail;
  QString Failure{};  // the error box a search that must fail shows
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

const char kOrphans[] =
    "from LAU_LAUDO d where not exists (select 1 from EXP_EXAMESPEDIDOS m "
    "where m.PED_COD = d.PED_COD and m.EXP_COD = d.EXP_COD)";

const Case kCases[] = {
    {"controls and look-alike blanks in UTF8",
     "varchar(40) character set UTF8",
     "varchar(40) character set UTF8",
     {{"_UTF8 x'610A62'", 1}, {"'a b'", 1}, {"'it''s'", 1}, {"''", 1}, {"'a'", 1},
      {"_UTF8 x'4A6FC3A36F'", 1}},
     {{"_UTF8 x'610A62'", 1},       // LF, has its master
      {"_UTF8 x'610D62'", 1},       // CR
      {"_UTF8 x'610D0A62'", 1},     // CRLF
      {"_UTF8 x'610962'", 1},       // TAB
      {"_UTF8 x'61E280A862'", 1},   // U+2028
      {"_UTF8 x'61E280A962'", 1},   // U+2029
      {"_UTF8 x'61C2A062'", 1},     // U+00A0 beside 'a b', which has its master
      {"'a b'", 1},
      {"_UTF8 x'610062'", 1},       // NUL
      // NUL, then text that would delete every row were the line cut at the NUL
      {"_UTF8 x'71003B0A64656C6574652066726F6D204C41555F4C4155444F3B'", 1},
      {"'it''s'", 1},
      {"'it''s'' or ''1''=''1'", 1},
      {"'   '", 1},                 // only blanks: equals '' after padding
      {"' '", 2},
      {"'a '", 1},                  // equals 'a' after padding
      {"_UTF8 x'436F6E6365C3A7C3A36F'", 1},  // Conceição
      {"_UTF8 x'4A6FC3A36F'", 1},            // João, has its master
      {"null", 1}}},
    {"ISO8859_1",
     "varchar(12) character set ISO8859_1",
     "varchar(12) character set ISO8859_1",
     {{"_ISO8859_1 x'436F6E6365E7E36F'", 1}, {"'plain'", 1}},
     {{"_ISO8859_1 x'436F6E6365E7E36F'", 1},  // Conceição, has its master
      {"'Conceicao'", 1},
      {"_ISO8859_1 x'FF'", 1},
      {"_ISO8859_1 x'A0'", 1},
      {"'plain'", 1}}},
    {"WIN1252",
     "varchar(12) character set WIN1252",
     "varchar(12) character set WIN1252",
     {{"_WIN1252 x'436F6E6365E7E36F'", 1}, {"_WIN1252 x'80'", 1}},
     {{"_WIN1252 x'436F6E6365E7E36F'", 1},  // Conceição, has its master
      {"_WIN1252 x'80'", 1},                // €, has its master
      {"_WIN1252 x'937894'", 1},            // “x”
      {"_WIN1252 x'41E7E36F'", 1}}},        // Ação
    {"UTF8 master, WIN1252 detail",
     "varchar(10) character set UTF8",
     "varchar(10) character set WIN1252",
     {{"_UTF8 x'4A6FC3A36F'", 1}, {"'Ana'", 1}},
     {{"_WIN1252 x'4A6FE36F'", 1},  // João, has its master
      {"_WIN1252 x'4A6F73E9'", 1},  // José
      {"'Ana'", 1},
      {"_WIN1252 x'80757261'", 1}}},  // €ura
    {"CHAR padding",
     "char(8) character set UTF8",
     "char(10) character set ISO8859_1",
     {{"'ab'", 1}, {"''", 1}, {"_UTF8 x'C3A3'", 1}},
     {{"'ab'", 1},
      {"'ab  '", 2},
      {"'  '", 1},  // equals '' after padding
      {"'ab c'", 1},
      {"' ab'", 1},
      {"_ISO8859_1 x'E320'", 1}}},  // 'ã ', has its master
    {"OCTETS, padded with NUL",
     "char(4) character set OCTETS",
     "varchar(4) character set OCTETS",
     {{"x'78'", 1}, {"x'7820'", 1}},
     {{"x'78'", 1},
      {"x'7800'", 1},  // equals x'78' after padding
      {"x'7820'", 1},  // a trailing blank is part of the value
      {"x'782020'", 1},
      {"x'FF'", 1},
      {"x'00'", 1},
      {"x'78'", 2}}},
    {"NONE, bytes as they are",
     "varchar(6) character set NONE",
     "char(6) character set NONE",
     {{"_NONE x'E3'", 1}, {"'a'", 1}},
     {{"_NONE x'E3'", 1},
      {"_NONE x'E320'", 1},  // equals x'E3' after padding
      {"_NONE x'C3A3'", 1},
      {"'a'", 1},
      {"_NONE x'E300'", 1}}},  // NUL is no pad here
    // Multi-byte sets whose tables the C library and the engine do not share: the bytes
    // compared and written as stored.
    {"SJIS_0208",
     "varchar(12) character set SJIS_0208",
     "varchar(12) character set SJIS_0208",
     {{"_SJIS_0208 x'433A5C646972'", 1}, {"_SJIS_0208 x'7E'", 1}, {"'abc'", 1}},
     {{"_SJIS_0208 x'433A5C646972'", 1},     // C:¥dir to the engine, has its master
      {"_SJIS_0208 x'433A815F646972'", 1},   // C:＼dir, as a backslash typed in UTF8 is stored
      {"_SJIS_0208 x'7E'", 1},               // ‾, has its master
      {"_SJIS_0208 x'8150'", 1},             // ￣
      {"'abc'", 1},
      {"'abc'", 2}}},
    {"KSC_5601",
     "varchar(8) character set KSC_5601",
     "varchar(8) character set KSC_5601",
     {{"_KSC_5601 x'A2E6'", 1}, {"_KSC_5601 x'B0A1'", 1}},
     {{"_KSC_5601 x'A2E6'", 1},  // has its master
      {"_KSC_5601 x'A2E7'", 1},  // read by the engine as the same U+FFFD, yet not equal
      {"_KSC_5601 x'B0A1'", 1},  // 가, has its master
      {"_KSC_5601 x'B0A2'", 1}}},
    {"GB18030",
     "varchar(8) character set GB18030",
     "varchar(8) character set GB18030",
     {{"_GB18030 x'A6D9'", 1}, {"_GB18030 x'81308130'", 1}},
     {{"_GB18030 x'A6D9'", 1},      // private use to the engine, has its master
      {"_GB18030 x'A6DA'", 1},
      {"_GB18030 x'81308130'", 1},  // four bytes: U+0080, has its master
      {"_GB18030 x'81308131'", 1},
      {"_GB18030 x'9034C730'", 1}}},  // four bytes past the BMP
    {"ISO8859_7",
     "varchar(8) character set ISO8859_7",
     "varchar(8) character set ISO8859_7",
     {{"_ISO8859_7 x'E1E2'", 1}, {"_ISO8859_7 x'A1'", 1}},
     {{"_ISO8859_7 x'E1E2'", 1},  // αβ, has its master
      {"_ISO8859_7 x'A1'", 1},    // has its master
      {"_ISO8859_7 x'A2'", 1},
      {"_ISO8859_7 x'E1E3'", 1}}},
    {"BIG_5",
     "varchar(8) character set BIG_5",
     "varchar(8) character set BIG_5",
     {{"_BIG_5 x'A440'", 1}, {"'A'", 1}},
     {{"_BIG_5 x'A440'", 1},  // 一, has its master
      {"_BIG_5 x'A441'", 1},
      {"'A'", 1},
      {"_BIG_5 x'A15C'", 1}}},  // a second byte of 0x5C
    {"SJIS_0208 master, UTF8 detail",
     "varchar(12) character set SJIS_0208",
     "varchar(12) character set UTF8",
     {{"'C:\\dir'", 1}},
     {{"'C:\\dir'", 1}, {"'x'", 1}},
     QStringLiteral("cdsMAS: Campo 'PED_COD' com character set SJIS_0208 não comparável com o "
                    "valor procurado, de character set UTF8.")},
    {"INTEGER master, VARCHAR detail",
     "integer",
     "varchar(8) character set UTF8",
     {{"2", 1}},
     {{"' 2'", 1}, {"'+2'", 1}, {"'2.4'", 1}, {"'2'", 1}, {"'3'", 1}},
     QStringLiteral("cdsMAS: Campo 'PED_COD' de tipo INTEGER não comparável com o valor "
                    "procurado, de tipo VARCHAR.")},
    {"NUMERIC(10,2) master",
     "numeric(10,2)",
     "integer",
     {{"1.5", 1}},
     {{"1", 1}},
     QStringLiteral("cdsMAS: Campo 'PED_COD' de tipo NUMERIC(10,2) não suportado.")},
    {"PT_BR collation",
     "varchar(10) character set ISO8859_1",
     "varchar(10) character set ISO8859_1 collate PT_BR",
     {{"'ABC'", 1}, {"'Jose'", 1}},
     {{"'abc'", 1}, {"_ISO8859_1 x'4A6F73E9'", 1}, {"'zzz'", 1}},
     QStringLiteral("cdsDET: Campo 'PED_COD' com collation PT_BR não suportado.")},
};

std::string Script(const Case& c) {
  std::ostringstream s;
  s << "create table EXP_EXAMESPEDIDOS (PED_COD " << c.MasterType << ", EXP_COD integer);\n"
    << "create table LAU_LAUDO (ROW_ID integer, PED_COD " << c.DetailType
    << ", EXP_COD integer);\ncommit;\n";
  for (const Row& r : c.Master)
    s << "insert into EXP_EXAMESPEDIDOS values (" << r.Key << ", " << r.Exp << ");\n";
  for (std::size_t i = 0; i < c.Detail.size(); ++i)
    s << "insert into LAU_LAUDO values (" << i + 1 << ", " << c.Detail[i].Key << ", "
      << c.Detail[i].Exp << ");\n";
  return s.str();
}

// What one isql-fb run on a copy of the database did.
struct IsqlRun {
  QStringList Left;  // ROW_ID of the detail rows left, ascending
  int Orphans = -1;  // distinct orphan pairs, when asked for
  QString Output;    // all it printed, for failure messages
};

IsqlRun Isql(const QString& database, const QStringList& options, const QByteArray& statements) {
  QProcess isql;
  isql.setProcessChannelMode(QProcess::MergedChannels);
  isql.start(QStringLiteral("isql-fb"),
             QStringList{"-q", "-b"} + options + QStringList{database, "-user", "SYSDBA"});
  EXPECT_TRUE(isql.waitForStarted());
  isql.write("set heading off;\n" + statements +
             "\ncommit;\nselect 'ROW', ROW_ID from LAU_LAUDO order by ROW_ID;\n");
  isql.closeWriteChannel();
  isql.waitForFinished(60000);
  IsqlRun run;
  run.Output = QString::fromUtf8(isql.readAll());
  EXPECT_EQ(isql.exitCode(), 0) << "isql-fb " << options.join(' ').toStdString() << " failed:\n"
                                << run.Output.toStdString();
  for (const QString& line : run.Output.split('\n')) {
    const QStringList words = line.simplified().split(' ');
    if (words.size() == 2 && words[0] == "ROW") run.Left << words[1];
    if (words.size() == 2 && words[0] == "ORPHANS") run.Orphans = words[1].toInt();
  }
  return run;
}

// The detail rows one side deleted and the other kept, by number and key.
std::string Difference(const Case& c, const QStringList& left, const QStringList& expected) {
  std::string s;
  for (std::size_t i = 0; i < c.Detail.size(); ++i) {
    const QString id = QString::number(i + 1);
    if (left.contains(id) == expected.contains(id)) continue;
    s += "  row " + id.toStdString() + " (" + c.Detail[i].Key + ", " +
         std::to_string(c.Detail[i].Exp) + "): " +
         (left.contains(id) ? "kept, NOT EXISTS deletes it\n" : "deleted, NOT EXISTS keeps it\n");
  }
  return s;
}

class TextKeys : public ::testing::TestWithParam<Case> {
 protected:
  QTemporaryDir tmp;
  ModalWatcher watch;
};

TEST_P(TextKeys, ListRunBackDeletesWhatNotExistsDeletes) {
  const Case& c = GetParam();
  ASSERT_TRUE(tmp.isValid());
  const QString path = tmp.filePath("case.fdb");
  MakeDatabase(path, Script(c));

  auto form = std::make_unique<TForm1>();
  form->show();
  form->fnDatabase->setText(path);
  ClickConectar(*form);
  ASSERT_TRUE(form->DB.Connected());
  ChooseRelation(*form, QStringLiteral("EXP <-> LAU"));
  ClickProcurar(*form);
  const QString list = form->mResultado->toPlainText();  // what the user copies
  form.reset();                                          // detached: the file can be copied
  ASSERT_EQ(watch.Boxes.size(), 1u);

  if (!c.Failure.isEmpty()) {
    EXPECT_EQ(watch.Boxes[0].Text, c.Failure);
    EXPECT_EQ(watch.Boxes[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(list.isEmpty()) << list.toStdString();
    return;
  }
  EXPECT_EQ(watch.Boxes[0].Text, QStringLiteral("Processo finalizado com sucesso."));
  for (const char* copy : {"default.fdb", "utf8.fdb", "engine.fdb"})
    ASSERT_TRUE(QFile::copy(path, tmp.filePath(copy)));

  const std::string listed = "the list:\n" + list.toStdString() + "\n";
  const QByteArray notExists = QByteArray("select 'ORPHANS', count(*) from (select distinct "
                                           "PED_COD, EXP_COD ") +
                                kOrphans + ");\ndelete " + kOrphans + ";\n";
  const IsqlRun engine = Isql(tmp.filePath("engine.fdb"), {}, notExists);
  ASSERT_GE(engine.Orphans, 1) << engine.Output.toStdString();
  ASSERT_LT(engine.Left.size(), static_cast<qsizetype>(c.Detail.size()));
  ASSERT_FALSE(engine.Left.isEmpty()) << "every detail row is an orphan: a weak case";
  EXPECT_EQ(list.split('\n').size(), engine.Orphans) << listed;

  for (const QStringList& options : {QStringList{}, QStringList{"-ch", "UTF8"}}) {
    SCOPED_TRACE(options.isEmpty() ? "isql-fb's default connection character set" : "-ch UTF8");
    const QString copy = tmp.filePath(options.isEmpty() ? "default.fdb" : "utf8.fdb");
    const IsqlRun run = Isql(copy, options, list.toUtf8());
    EXPECT_EQ(run.Left, engine.Left) << Difference(c, run.Left, engine.Left) << listed;
  }
}

INSTANTIATE_TEST_SUITE_P(, TextKeys, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.Name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
