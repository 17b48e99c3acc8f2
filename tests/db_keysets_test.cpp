// The key sets of a search, read from real database files through the components.
#include <gtest/gtest.h>

#include "fbfixture.h"
#include "ibexceptions.h"

namespace {

using Lines = std::vector<std::string>;

// Three related tables filled once per test, then the window's connection opened on them. Side
// statements that a test runs later, such as a drop, therefore happen while that connection is
// attached but before its first search.
class KeySets : public DbTest {
 protected:
  void SetUp() override {
    MakeDatabase();
    Fill("EXP_EXAMESPEDIDOS", {{1, 1}, {1, 2}, {2, 1}, {10, 1}});
    // (1, 3) is here twice and (1, 2) twice in the next table, so a search that did not reduce its
    // rows to distinct pairs would change both the progress counts and the statements listed.
    Fill("LAU_LAUDO", {{1, 2}, {1, 3}, {2, 1}, {3, 5}, {1, 3}, {10, 1}, {9, 2}});
    Fill("RES_RESULTADO", {{1, 2}, {1, 2}, {4, 4}, {9, 2}, {-1, 7}});
    Connect();
  }
};

// Against the four master pairs, the detail pairs (1, 3), (3, 5) and (9, 2) have no match, while
// (1, 2), (2, 1) and (10, 1) do. The second relation takes LAU_LAUDO as its master, so the same
// table serves once on each side.
TEST_F(KeySets, EachRelationListsItsOrphanPairsInKeyOrder) {
  EXPECT_EQ(Search("EXP <-> LAU"), (Lines{"delete from LAU_LAUDO where PED_COD = 1 and EXP_COD = 3;",
                                          "delete from LAU_LAUDO where PED_COD = 3 and EXP_COD = 5;",
                                          "delete from LAU_LAUDO where PED_COD = 9 and EXP_COD = 2;"}));
  // Seven rows with (1, 3) repeated leave 6. Position must reach Max, matched pairs included, not
  // just the orphans.
  EXPECT_EQ(view.Max, 6);  // distinct detail pairs
  EXPECT_EQ(view.Position, 6);
  EXPECT_EQ(Search("LAU <-> RES"),
            (Lines{"delete from RES_RESULTADO where PED_COD = -1 and EXP_COD = 7;",
                   "delete from RES_RESULTADO where PED_COD = 4 and EXP_COD = 4;"}));
  // Five rows, with (1, 2) repeated, leave 4.
  EXPECT_EQ(view.Max, 4);
  EXPECT_FALSE(c->QMAS.Active());
  EXPECT_FALSE(c->QDET.Active());
  EXPECT_FALSE(c->cdsMAS.Active());
  EXPECT_FALSE(c->cdsDET.Active());
}

TEST_F(KeySets, EmptyTableGivesTheQueryColumnsAndNoRows) {
  side->Execute("delete from RES_RESULTADO");
  EXPECT_EQ(Search("LAU <-> RES"), Lines{});
  EXPECT_EQ(view.Max, 0);

  // A search leaves its sets closed, so the empty result is opened by hand here to look at its
  // columns and cursor.
  c->QMAS.SetSQL("select distinct PED_COD,EXP_COD from RES_RESULTADO order by PED_COD,EXP_COD");
  c->cdsMAS.Open();
  EXPECT_TRUE(c->cdsMAS.Active());
  EXPECT_EQ(c->cdsMAS.RecordCount(), 0);
  EXPECT_TRUE(c->cdsMAS.Eof());
  ASSERT_EQ(c->QMAS.Fields().size(), 2u);
  EXPECT_EQ(c->QMAS.Fields()[0].Name, "PED_COD");
  EXPECT_EQ(c->QMAS.Fields()[1].Name, "EXP_COD");
  // Both columns are known to the empty set: the look-up answers, it does not fail.
  EXPECT_FALSE(c->cdsMAS.Locate("PED_COD;EXP_COD", {{"1", TKeyValue::TKind::Integer},
                                                    {"2", TKeyValue::TKind::Integer}}));
  c->cdsMAS.Close();
}

// The failure comes while the master select is prepared. It has to close the query and the set but
// spare the connection and its transaction, or the next search could not go on in the same one.
TEST_F(KeySets, MissingTableFailsWithTheClientTextAndLeavesTheTransactionRunning) {
  side->Execute("drop table EXP_EXAMESPEDIDOS");
  try {
    Search("EXP <-> LAU");
    FAIL() << "no failure";
  } catch (const EIBError& e) {
    EXPECT_STREQ(e.ClassName(), "EIBError");
    // Column 38 is where the table name starts: "select distinct PED_COD,EXP_COD from " takes up
    // the 37 characters before it. A change to the spacing or the column list of the generated
    // select moves this number.
    EXPECT_EQ(std::string(e.what()),
              "Dynamic SQL Error\r\nSQL error code = -204\r\nTable unknown\r\n"
              "EXP_EXAMESPEDIDOS\r\nAt line 1, column 38");
  }
  EXPECT_FALSE(c->QMAS.Active());
  EXPECT_FALSE(c->cdsMAS.Active());
  EXPECT_EQ(c->cdsMAS.RecordCount(), 0);
  EXPECT_TRUE(c->IBTransaction1.Active());

  // The other relation runs in the same transaction.
  EXPECT_EQ(Search("LAU <-> RES").size(), 2u);
  // One start covers both the failed search and the one after it.
  EXPECT_EQ(Counter("G_STARTS"), 1);
}

TEST_F(KeySets, TextKeysCompareAsTheDatabaseComparesThem) {
  side->Execute({"create table M_CHAR (PED_COD char(6), EXP_COD integer)",
                 "create table D_VAR (PED_COD varchar(6), EXP_COD integer)",
                 "insert into M_CHAR values ('7', 1)", "insert into M_CHAR values ('ab', 2)",
                 "insert into D_VAR values ('7', 1)", "insert into D_VAR values ('ab ', 2)",
                 "insert into D_VAR values ('x''y', 3)"});
  // Pad blanks are no part of a value: '7' (CHAR(6)) matches '7' (VARCHAR), 'ab ' matches 'ab'.
  CheckRelation(view, {c->QMAS, c->QDET, c->cdsMAS, c->cdsDET}, "M_CHAR", "D_VAR",
                {"PED_COD", "EXP_COD"});
  // The quote inside x'y comes out doubled, which keeps the listed statement a valid SQL literal.
  // Rows 1 and 2 find their masters despite the different padding.
  EXPECT_EQ(view.Lines, Lines{"delete from D_VAR where PED_COD = 'x''y' and EXP_COD = 3;"});
}

// Each text as its column stores it, without its character set's pad (blanks; NULs for
// OCTETS), and with that character set.
TEST_F(KeySets, TextsAreReadAsStoredWithTheirColumnsCharacterSet) {
  // Values are given as bytes in a named character set, so neither the encoding of this source
  // file nor that of the connection can alter what is stored.
  side->Execute(Lines{"create table T_TEXT (A char(6) character set UTF8, "
                 "B varchar(6) character set ISO8859_1, C char(6) character set WIN1252, "
                 "D char(4) character set OCTETS, E varchar(4) character set OCTETS, "
                 "F char(4) character set NONE, G varchar(4) character set ASCII, "
                 "H char(4) character set SJIS_0208)",
                 "insert into T_TEXT values (_UTF8 x'C3A3', _ISO8859_1 x'E3', _WIN1252 x'8020', "
                 "x'7820', x'7800', x'E3', 'a ', _SJIS_0208 x'815F20')"});
  TIBQuery& q = c->QMAS;
  q.SetSQL("select A, B, C, D, E, F, G, H from T_TEXT");
  q.Open();
  struct Expected {
    const char* CharSet;
    std::string Value;
  };
  // A and B hold the same letter, two bytes in UTF8 and one in ISO8859_1, and each must arrive
  // unconverted. In D the blank 0x20 is data, because OCTETS pads with NULs: x'7820' stays "x "
  // and only the two pad bytes go. E loses its trailing NUL although the column is a VARCHAR.
  const Expected expected[] = {
      {"UTF8", "\xC3\xA3"}, {"ISO8859_1", "\xE3"}, {"WIN1252", "\x80"}, {"OCTETS", "x "},
      {"OCTETS", "x"},       {"NONE", "\xE3"},      {"ASCII", "a"},       {"SJIS_0208", "\x81\x5F"},
  };
  ASSERT_TRUE(q.Next());
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    // Fatal on purpose: the next check goes through this pointer.
    ASSERT_NE(q.Fields()[i].CharSet, nullptr);
    EXPECT_STREQ(q.Fields()[i].CharSet->Name, expected[i].CharSet);
    EXPECT_EQ(q.Fields()[i].CharSetName, expected[i].CharSet);
    // Zero is a character set's default collation in Firebird; no column here names another.
    EXPECT_EQ(q.Fields()[i].Collation, 0);
    EXPECT_EQ(q.AsText(static_cast<int>(i)), expected[i].Value);
  }
  q.Close();
}

// What the key set cannot compare as the engine does stops the search before anything is
// listed, with a message that names the set, the column and the reason.
TEST_F(KeySets, TextKeysItCannotCompareFailTheSearch) {
  side->Execute("create collation PT_BR_CI for ISO8859_1 from PT_BR case insensitive");
  struct Case {
    // Both describe the master table: master is the type of its PED_COD and detail is the literal
    // stored in its one row. The detail table is the same in each case, a UTF8 VARCHAR holding
    // 'b'.
    std::string master, detail;  // column type, value
    std::string message;
  };
  // The messages also fix which reason is given when several could apply. PT_BR over ISO8859_1 is
  // refused for its collation, not for differing from UTF8, and the WIN1252 column is refused for
  // its byte 0x81, which that character set leaves unassigned.
  const Case cases[] = {
      {"varchar(5) character set SJIS_0208", "'a'",
       "cdsMAS: Campo 'PED_COD' com character set SJIS_0208 não comparável com o valor "
       "procurado, de character set UTF8"},
      {"integer", "2", "cdsMAS: Campo 'PED_COD' de tipo INTEGER não comparável com o valor "
                       "procurado, de tipo VARCHAR"},
      {"varchar(5) character set ISO8859_1 collate PT_BR", "'a'",
       "cdsMAS: Campo 'PED_COD' com collation PT_BR não suportado"},
      {"varchar(5) character set UTF8 collate UNICODE_CI_AI", "'a'",
       "cdsMAS: Campo 'PED_COD' com collation UNICODE_CI_AI não suportado"},
      {"varchar(5) character set ISO8859_1 collate PT_BR_CI", "'a'",
       "cdsMAS: Campo 'PED_COD' com collation PT_BR_CI não suportado"},
      {"varchar(5) character set WIN1252", "_WIN1252 x'81'",
       "cdsMAS: Campo 'PED_COD' com valor inválido em WIN1252"},
      // The engine compares NONE's bytes with UTF8's bytes; the key set holds no such mix.
      {"varchar(5) character set NONE", "'a'",
       "cdsMAS: Campo 'PED_COD' com character set NONE não comparável com o valor procurado, "
       "de character set UTF8"},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.master);
    // Numbered names, M1 and D1, then M2 and D2, because the tables of earlier cases stay in the
    // database.
    const std::string m = "M" + std::to_string(++n), d = "D" + std::to_string(n);
    side->Execute({"create table " + m + " (PED_COD " + k.master + ", EXP_COD integer)",
                   "create table " + d + " (PED_COD varchar(5) character set UTF8, "
                   "EXP_COD integer)",
                   "insert into " + m + " values (" + k.detail + ", 1)",
                   "insert into " + d + " values ('b', 1)"});
    // CheckRelation is called directly here, without the clearing that the fixture's Search does
    // first.
    view.Lines.clear();
    try {
      CheckRelation(view, {c->QMAS, c->QDET, c->cdsMAS, c->cdsDET}, m, d, {"PED_COD", "EXP_COD"});
      // Not FAIL, which would leave the test and skip the remaining cases.
      ADD_FAILURE() << "no failure";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()), k.message);
    }
    EXPECT_EQ(view.Lines, Lines{});
    // Both sets must end closed, since the same components run the next case.
    EXPECT_FALSE(c->cdsMAS.Active());
    EXPECT_FALSE(c->cdsDET.Active());
  }
}

TEST_F(KeySets, QueryDescribesColumnsAndReadsValuesFromTheSelect) {
  // The integers sit at or next to the lower limits of their types, where a wrong width or a lost
  // sign would show. The second row sets only B, which leaves the other thirteen columns null.
  side->Execute({"create table T_TYPES (A smallint, B integer, C bigint, D numeric(9,0), "
                 "E numeric(18,0), F char(5), G varchar(10), H numeric(9,2), I blob, "
                 "J timestamp, K numeric(4,2), L date, M numeric(10,2), N decimal(5,0))",
                 "insert into T_TYPES values (-32768, -2147483648, -9223372036854775807, 123, "
                 "1234567890123, 'ab', 'cd  ', 1.25, 'x', current_timestamp, 1.5, current_date, 1.5, 5)",
                 "insert into T_TYPES (B) values (2147483647)"});
  TIBQuery& q = c->QMAS;
  // Ordering by B puts the row with -2147483648 first and the one with 2147483647 second, and the
  // checks below count on that. The alias BEE is the name the field must report, not B.
  q.SetSQL("select A, B as BEE, C, D, E, F, G, H, I, J, K, L, M, N from T_TYPES order by B");
  q.Open();
  struct Expected {
    const char* Name;
    TFieldType Type;
    const char* TypeName;
  };
  // A scale decides whether an exact numeric is usable as a key: NUMERIC(9,0) reads as an integer,
  // NUMERIC(9,2) is unsupported. Unsupported columns are still described, so the query itself
  // opens.
  const Expected expected[] = {
      {"A", TFieldType::SmallInt, "SMALLINT"},
      {"BEE", TFieldType::Integer, "INTEGER"},
      {"C", TFieldType::BigInt, "BIGINT"},
      {"D", TFieldType::Integer, "NUMERIC(9,0)"},
      {"E", TFieldType::BigInt, "NUMERIC(18,0)"},
      {"F", TFieldType::Char, "CHAR"},
      {"G", TFieldType::VarChar, "VARCHAR"},
      {"H", TFieldType::Unsupported, "NUMERIC(9,2)"},
      {"I", TFieldType::Unsupported, "BLOB"},
      {"J", TFieldType::Unsupported, "TIMESTAMP"},
      {"K", TFieldType::Unsupported, "NUMERIC(4,2)"},
      {"L", TFieldType::Unsupported, "DATE"},
      // As declared, not as stored (BIGINT, INTEGER).
      {"M", TFieldType::Unsupported, "NUMERIC(10,2)"},
      {"N", TFieldType::Integer, "DECIMAL(5,0)"},
  };
  ASSERT_EQ(q.Fields().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(q.Fields()[i].Name, expected[i].Name);
    EXPECT_EQ(q.Fields()[i].Type, expected[i].Type);
    EXPECT_EQ(q.Fields()[i].TypeName, expected[i].TypeName);
  }

  ASSERT_TRUE(q.Next());
  EXPECT_EQ(q.AsInteger(0), -32768);
  EXPECT_EQ(q.AsInteger(1), -2147483648LL);
  EXPECT_EQ(q.AsInteger(2), -9223372036854775807LL);
  EXPECT_EQ(q.AsInteger(3), 123);
  EXPECT_EQ(q.AsInteger(4), 1234567890123LL);
  // F arrives padded to five characters and G was stored with two trailing blanks; both are read
  // without them.
  EXPECT_EQ(q.AsText(5), "ab");
  EXPECT_EQ(q.AsText(6), "cd");
  // Null can be asked of unsupported columns too, such as the BLOB, whose values are not read
  // here.
  for (int col = 0; col < 14; ++col) EXPECT_FALSE(q.IsNull(col)) << col;

  ASSERT_TRUE(q.Next());
  EXPECT_EQ(q.AsInteger(1), 2147483647);
  for (int col : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) EXPECT_TRUE(q.IsNull(col)) << col;
  EXPECT_FALSE(q.Next());
  // Asking again past the end keeps answering false instead of failing or starting over.
  EXPECT_FALSE(q.Next());
  q.Close();

  // A key set refuses a column it cannot hold, naming it and its type.
  c->QDET.SetSQL("select B, H from T_TYPES");
  try {
    c->cdsDET.Open();
    FAIL() << "no failure";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("NUMERIC(9,2)"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(c->QDET.Active());
  EXPECT_FALSE(c->cdsDET.Active());
}

TEST_F(KeySets, ReplacedTextDropsThePreparedStatement) {
  const std::string text = "select distinct PED_COD,EXP_COD from LAU_LAUDO order by PED_COD,EXP_COD";
  // Counts the statements the server itself holds for SYSDBA with this text, seen from the side
  // attachment, so Prepared() is checked against something other than the component's own flag.
  auto prepared = [&] {
    return side->Scalar("select count(*) from mon$statements s join mon$attachments a "
                        "on a.mon$attachment_id = s.mon$attachment_id "
                        "where a.mon$user = 'SYSDBA' and s.mon$sql_text starting with "
                        "'select distinct PED_COD,EXP_COD from LAU_LAUDO'");
  };
  c->QMAS.SetSQL(text);
  c->cdsMAS.Open();
  c->cdsMAS.Close();
  // Closing the set ends the cursor but keeps the statement prepared; only the new text below
  // releases it.
  EXPECT_TRUE(c->QMAS.Prepared());
  EXPECT_EQ(prepared(), 1);
  c->QMAS.SetSQL("select 1 from rdb$database");
  EXPECT_FALSE(c->QMAS.Prepared());
  EXPECT_EQ(prepared(), 0);
}

// Has no SetUp, because the database must be created in dialect 1 by the test itself.
class Dialect1 : public DbTest {};

TEST_F(Dialect1, ConnectionTakesTheDatabaseDialectForThatAttachmentOnly) {
  MakeDatabase(1);
  Fill("EXP_EXAMESPEDIDOS", {{1, 1}});
  Fill("LAU_LAUDO", {{1, 1}, {2, 2}});
  Connect();
  EXPECT_EQ(c->DB.SQLDialect(), 1);
  EXPECT_EQ(Search("EXP <-> LAU"), Lines{"delete from LAU_LAUDO where PED_COD = 2 and EXP_COD = 2;"});
  // Prepared in dialect 1, where double quotes make a string, not a name.
  c->QMAS.SetSQL("select \"literal\" from rdb$database");
  c->QMAS.Open();
  ASSERT_TRUE(c->QMAS.Next());
  EXPECT_EQ(c->QMAS.AsText(0), "literal");
  c->QMAS.Close();

  // A dialect 3 database opened next is worked in dialect 3 again.
  c->DB.Close();
  // The same connection object moves to another file, so a dialect kept from the first attachment
  // would show up as 1 here.
  const std::string other = dir.File("dialect3.fdb");
  TFbHelper::Create(other).Detach();
  c->DB.SetDatabaseName(other);
  c->DB.Open();
  EXPECT_EQ(c->DB.SQLDialect(), 3);
}

}  // namespace
