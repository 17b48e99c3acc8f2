/*
 * Checks the scan that finds detail rows without a master and the small helpers it is built from:
 * the relation table, key joining, delete statements and percentages. The helper tests call plain
 * functions with literal inputs. The scan tests fill in-memory tables in a ScanRig, run
 * CheckRelation against its view and components, then read back the lines, progress and status the
 * view recorded and the order in which the data sets closed. Tables must be in the rig before the
 * scan runs, and each test builds its own rig, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <climits>

#include "relations.h"
#include "scan.h"
#include "scan_fixture.h"

namespace {

// Written out here rather than taken from Relations(), so that the test of the relation table
// compares it with an independent value.
const TKeyColumns kKeys = {"PED_COD", "EXP_COD"};

// Exceptions from the scan pass straight through; the tests of failing loads catch them at the
// call.
void RunExpLau(ScanRig& rig) {
  CheckRelation(rig.view, rig.Components(), "EXP_EXAMESPEDIDOS", "LAU_LAUDO", kKeys);
}

// The log must hold at least four entries, since end() - 4 on a shorter one is undefined
// behaviour.
std::vector<std::string> CloseLog(const std::vector<std::string>& log) {
  // The last four closes are the scan's own.
  return std::vector<std::string>(log.end() - 4, log.end());
}

// Both queries close before the client sets, master before detail each time. The same order is
// expected after a full scan, a cancelled one and a failed one.
const std::vector<std::string> kCloseOrder = {"QMAS.Close", "QDET.Close", "cdsMAS.Close",
                                              "cdsDET.Close"};

TEST(Relations, TableHoldsTheTwoRelationsInOrder) {
  auto r = Relations();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].Label, "EXP <-> LAU");
  EXPECT_EQ(r[0].MasterTable, "EXP_EXAMESPEDIDOS");
  EXPECT_EQ(r[0].DetailTable, "LAU_LAUDO");
  EXPECT_EQ(r[1].Label, "LAU <-> RES");
  EXPECT_EQ(r[1].MasterTable, "LAU_LAUDO");
  EXPECT_EQ(r[1].DetailTable, "RES_RESULTADO");
  for (const TRelation& rel : r) EXPECT_EQ(rel.KeyColumns, kKeys);
  // Compares addresses, not contents: FindRelation must point into the same storage that r looks
  // onto, so a Relations() that returned copies would fail here. Labels match by exact case, and
  // no match gives null.
  EXPECT_EQ(FindRelation("LAU <-> RES"), &r[1]);
  EXPECT_EQ(FindRelation("lau <-> res"), nullptr);
  EXPECT_EQ(FindRelation(""), nullptr);
}

// Names keep their order and case. One name gets no separator, and an empty list gives an empty
// string.
TEST(JoinKeyFields, JoinsWithTheSeparatorOnlyBetweenNames) {
  struct Case { std::string sep; TKeyColumns keys; std::string expected; };
  const Case cases[] = {
      {",", kKeys, "PED_COD,EXP_COD"},
      {";", kKeys, "PED_COD;EXP_COD"},
      {",", {"PED_COD"}, "PED_COD"},
      {";", {}, ""},
      {" and ", {"A", "b", "C"}, "A and b and C"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinKeyFields(c.sep, c.keys), c.expected) << c.expected;
}

// Keys and values pair up by position, and the kind of each value picks its form: an integer goes
// in bare, text as a literal, and Null as "is null", because in SQL "= null" is never true and the
// statement would delete nothing.
TEST(DeleteStatement, WritesOneConditionPerKeyColumn) {
  using K = TKeyValue::TKind;
  struct Case { std::string table; TKeyColumns keys; TKeyValues values; std::string expected; };
  const Case cases[] = {
      {"LAU_LAUDO", kKeys, {{"815", K::Integer}, {"3", K::Integer}},
       "delete from LAU_LAUDO where PED_COD = 815 and EXP_COD = 3;"},
      {"RES_RESULTADO", kKeys, {{"902", K::Integer}, {"14", K::Integer}},
       "delete from RES_RESULTADO where PED_COD = 902 and EXP_COD = 14;"},
      {"LAU_LAUDO", {"PED_COD"}, {{"815", K::Integer}}, "delete from LAU_LAUDO where PED_COD = 815;"},
      {"LAU_LAUDO", kKeys, {{"", K::Null}, {"3", K::Integer}},
       "delete from LAU_LAUDO where PED_COD is null and EXP_COD = 3;"},
      // A stored quote must not end the literal early.
      {"T", {"NAME"}, {TextValue("O'Brien'; drop table T; --")},
       "delete from T where NAME = 'O''Brien''; drop table T; --';"},
      {"T", {"NAME"}, {TextValue("")}, "delete from T where NAME = '';"},
  };
  for (const Case& c : cases) EXPECT_EQ(DeleteStatement(c.table, c.keys, c.values), c.expected);
}

// Only printable ASCII goes in quotes, and only in a character set that reads it as ASCII; any
// other text is the hex of its stored bytes with the column's character set named, so the list
// holds no NUL, line break or look-alike blank and no transliteration, whatever the value.
TEST(DeleteStatement, WritesEachTextAsALiteralOfExactlyItsStoredBytes) {
  using namespace std::string_literals;
  // Firebird's own ids for these character sets. The values below that name no set are expected to
  // come out as UTF8.
  enum { NONE = 0, OCTETS = 1, UTF8 = 4, SJIS = 5, WIN1252 = 53 };
  struct Case { TKeyValue value; std::string literal; };
  // The s suffix on the strings with an embedded NUL keeps their full length; as plain literals
  // they would end at the NUL and the bytes after it would go untested.
  const Case cases[] = {
      {TextValue(" !~"), "' !~'"},
      {TextValue("it's"), "'it''s'"},
      {TextValue("x\0' or 1=1; --"s), "_UTF8 x'780027206F7220313D313B202D2D'"},
      {TextValue("a\r\nb"), "_UTF8 x'610D0A62'"},
      {TextValue("\t"), "_UTF8 x'09'"},
      {TextValue("\x7F"), "_UTF8 x'7F'"},
      {TextValue("Concei\u00E7\u00E3o"), "_UTF8 x'436F6E636569C3A7C3A36F'"},
      {TextValue("a\u2028b"), "_UTF8 x'61E280A862'"},
      {TextValue("\u00A0"), "_UTF8 x'C2A0'"},
      {TextValue("Concei\xE7\xE3o", WIN1252), "_WIN1252 x'436F6E636569E7E36F'"},
      {TextValue("plain", WIN1252), "'plain'"},
      // 0x5C and 0x7E are no backslash and tilde to the engine here, and a quoted backslash
      // would be written as 0x815F.
      {TextValue("C:\\dir", SJIS), "_SJIS_0208 x'433A5C646972'"},
      {TextValue("abc", SJIS), "_SJIS_0208 x'616263'"},
      {TextValue("abc", NONE), "'abc'"},
      {TextValue("Jo\xE3o", NONE), "_NONE x'4A6FE36F'"},
      {TextValue("x ", OCTETS), "x'7820'"},
      {TextValue("\xFF\0"s, OCTETS), "x'FF00'"},
      {TextValue("", OCTETS), "x''"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DeleteStatement("T", {"K"}, {c.value}), "delete from T where K = " + c.literal + ";")
        << c.literal;
  // One text needing hex beside an integer: the form chosen for one key must not affect the next.
  EXPECT_EQ(DeleteStatement("T", kKeys, {TextValue("a\nb"), {"7", TKeyValue::TKind::Integer}}),
            "delete from T where PED_COD = _UTF8 x'610A62' and EXP_COD = 7;");
}

// Fractions are cut, not rounded: 2 of 3 is 66.67 and gives 66. Only the last item can therefore
// show 100%.
TEST(Percent, TruncatesAndStaysRightPastThe32BitProduct) {
  EXPECT_EQ(Percent(1, 200), 0);
  EXPECT_EQ(Percent(2, 3), 66);
  EXPECT_EQ(Percent(3, 7), 42);
  EXPECT_EQ(Percent(7, 7), 100);
  // 30000000 * 100 is 3,000,000,000, more than the 2,147,483,647 a 32-bit int holds, so 75 comes
  // out only if the product is formed in a wider type.
  EXPECT_EQ(Percent(30000000, 40000000), 75);
  EXPECT_EQ(Percent(INT_MAX, INT_MAX), 100);
  EXPECT_EQ(StatusText(3, 7), "Analisando item 3 de 7    42%");
}

// Both key columns must match together: detail pair (1, 3) is an orphan although master rows with
// PED_COD 1 exist. Of the four detail pairs, (1, 2) and (2, 1) have masters and leave no line.
TEST(CheckRelation, ListsEachOrphanPairInDetailOrder) {
  ScanRig rig;
  rig.tables["EXP_EXAMESPEDIDOS"] = IntPairs({{1, 1}, {1, 2}, {2, 1}});
  rig.tables["LAU_LAUDO"] = IntPairs({{1, 2}, {1, 3}, {2, 1}, {3, 5}});
  RunExpLau(rig);
  EXPECT_EQ(rig.view.Lines, (std::vector<std::string>{
                                "delete from LAU_LAUDO where PED_COD = 1 and EXP_COD = 3;",
                                "delete from LAU_LAUDO where PED_COD = 3 and EXP_COD = 5;"}));
  EXPECT_EQ(rig.view.Position, 4);
  EXPECT_EQ(rig.view.Max, 4);
  EXPECT_EQ(rig.view.Min, 0);
  EXPECT_EQ(rig.view.Status, "Analisando item 4 de 4    100%");
  // Messages are processed twice for each detail row, so four rows give 8. The cancel test below
  // counts on the same two passes.
  EXPECT_EQ(rig.view.Messages, 8);
  // With distinct, a key pair shared by several rows is examined once and yields one statement.
  // Both queries sort by the same columns in the same order.
  EXPECT_EQ(rig.QMAS.SQL, "select distinct PED_COD,EXP_COD from EXP_EXAMESPEDIDOS order by PED_COD,EXP_COD");
  EXPECT_EQ(rig.QDET.SQL, "select distinct PED_COD,EXP_COD from LAU_LAUDO order by PED_COD,EXP_COD");
  EXPECT_EQ(CloseLog(rig.log), kCloseOrder);
  EXPECT_FALSE(rig.cdsMAS.Active());
  EXPECT_FALSE(rig.cdsDET.Active());
}

// The empty master makes each detail row an orphan, so the lines show the walk itself. Sorted as
// text, 10 would come before 9; INT_MIN and INT_MAX check that the extremes are ordered and
// written unchanged.
TEST(CheckRelation, WalksInNumericOrderWhateverOrderTheRowsCameIn) {
  ScanRig rig;
  rig.tables["EXP_EXAMESPEDIDOS"] = IntPairs({});
  rig.tables["LAU_LAUDO"] = IntPairs({{10, 1}, {9, 2}, {-45, 7}, {INT_MIN, INT_MAX}});
  RunExpLau(rig);
  EXPECT_EQ(rig.view.Lines, (std::vector<std::string>{
      "delete from LAU_LAUDO where PED_COD = -2147483648 and EXP_COD = 2147483647;",
      "delete from LAU_LAUDO where PED_COD = -45 and EXP_COD = 7;",
      "delete from LAU_LAUDO where PED_COD = 9 and EXP_COD = 2;",
      "delete from LAU_LAUDO where PED_COD = 10 and EXP_COD = 1;"}));
}

TEST(CheckRelation, EmptyDetailExaminesNothingAndKeepsTheStatus) {
  ScanRig rig;
  rig.tables["EXP_EXAMESPEDIDOS"] = IntPairs({{1, 1}});
  rig.tables["LAU_LAUDO"] = IntPairs({});
  // Leftovers of an earlier scan of nine rows. They tell a position that is reset to 0 from one
  // never touched, and show that the old status text stays when there is no row to report.
  rig.view.Status = "Analisando item 9 de 9    100%";
  rig.view.Position = 9;
  RunExpLau(rig);
  EXPECT_TRUE(rig.view.Lines.empty());
  EXPECT_EQ(rig.view.Status, "Analisando item 9 de 9    100%");
  EXPECT_EQ(rig.view.Position, 0);
  EXPECT_EQ(rig.view.Min, 0);
  EXPECT_EQ(rig.view.Max, 0);
  EXPECT_EQ(rig.view.Messages, 0);
}

// The check runs one way only: master pair (1, 1) has no detail row and is not reported.
TEST(CheckRelation, NoOrphansAppendsNothingAndEndsAtFullPercent) {
  ScanRig rig;
  rig.tables["EXP_EXAMESPEDIDOS"] = IntPairs({{1, 1}, {1, 2}, {2, 1}});
  rig.tables["LAU_LAUDO"] = IntPairs({{1, 2}, {2, 1}});
  RunExpLau(rig);
  EXPECT_TRUE(rig.view.Lines.empty());
  EXPECT_EQ(rig.view.Status, "Analisando item 2 de 2    100%");
}

// Cancelling takes effect between rows. With an empty master each row examined adds a line, so
// three lines prove that row 3 was finished and row 4 never begun, whichever pass the click fell
// in.
TEST(CheckRelation, CancelDuringRowKFinishesThatRowOnly) {
  for (int messageOfRow : {1, 2}) {  // the click comes in the first or the second pass
    ScanRig rig;
    rig.tables["EXP_EXAMESPEDIDOS"] = IntPairs({});
    rig.tables["LAU_LAUDO"] = IntPairs({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    const int k = 3;
    rig.view.OnMessages = [&] {
      // Row k processes messages number 2k - 1 and 2k; for k = 3 the click therefore comes at the
      // 5th or the 6th.
      if (rig.view.Messages == 2 * (k - 1) + messageOfRow) rig.view.Run = false;
    };
    RunExpLau(rig);
    // An assertion that stops the test, because back() on an empty vector is undefined.
    ASSERT_EQ(rig.view.Lines.size(), 3u) << messageOfRow;
    EXPECT_EQ(rig.view.Lines.back(), "delete from LAU_LAUDO where PED_COD = 3 and EXP_COD = 3;");
    EXPECT_EQ(rig.view.Position, k);
    EXPECT_EQ(rig.view.Status, "Analisando item 3 de 5    60%");
    EXPECT_EQ(CloseLog(rig.log), kCloseOrder);
  }
}

TEST(CheckRelation, FailingLoadAppendsNothingAndClosesAllFourInOrder) {
  struct Case { std::vector<std::string> missing; std::string reported; };
  const Case cases[] = {
      {{"EXP_EXAMESPEDIDOS"}, "EXP_EXAMESPEDIDOS"},
      {{"LAU_LAUDO"}, "LAU_LAUDO"},
      // The detail table is read first, so its failure is the one shown.
      {{"EXP_EXAMESPEDIDOS", "LAU_LAUDO"}, "LAU_LAUDO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing.size() == 2 ? "both" : c.missing[0]);
    ScanRig rig;
    rig.tables["EXP_EXAMESPEDIDOS"] = IntPairs({{1, 1}});
    rig.tables["LAU_LAUDO"] = IntPairs({{1, 2}});
    for (const std::string& table : c.missing) rig.tables.erase(table);
    // The failure has to reach the caller, yet all four sets must be closed by then. ADD_FAILURE
    // only records a missing exception, so the checks after the catch still run.
    try {
      RunExpLau(rig);
      ADD_FAILURE() << "no failure";
    } catch (const EDatabaseError& e) {
      // The key set passes the text on without its trailing full stop.
      EXPECT_EQ(std::string(e.what()), "Table unknown\r\n" + c.reported);
    }
    EXPECT_TRUE(rig.view.Lines.empty());
    EXPECT_EQ(CloseLog(rig.log), kCloseOrder);
    EXPECT_FALSE(rig.cdsMAS.Active());
    EXPECT_FALSE(rig.cdsDET.Active());
    EXPECT_FALSE(rig.QMAS.Active());
    EXPECT_FALSE(rig.QDET.Active());
  }
}

TEST(CheckRelation, MissingKeyColumnFailsWithTheDetailSetsName) {
  ScanRig rig;
  rig.tables["EXP_EXAMESPEDIDOS"] = IntPairs({{1, 1}});
  rig.tables["LAU_LAUDO"] = IntPairs({{1, 2}});
  // The new name merely starts with the wanted one, so this also shows that a column is found by
  // its whole name. The master keeps its column, which makes the detail set the one named in the
  // error.
  rig.tables["LAU_LAUDO"].MutableFields()[1].Name = "EXP_CODE";
  try {
    RunExpLau(rig);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "cdsDET: Campo 'EXP_COD' não encontrado");
  }
  EXPECT_EQ(CloseLog(rig.log), kCloseOrder);
}

TEST(CheckRelation, NullDetailKeysAreListedWithIsNull) {
  using V = TMemoryRowSource::Value;
  ScanRig rig;
  rig.tables["EXP_EXAMESPEDIDOS"] = IntPairs({{1, 1}});
  // IntPairs takes plain integers, so rows with a NULL, written V(), are added afterwards. Master
  // and detail both get (NULL, 3), and the detail row must still be listed, as NOT EXISTS would
  // treat it.
  rig.tables["EXP_EXAMESPEDIDOS"].MutableRows().push_back({V(), V(std::int64_t(3))});
  rig.tables["LAU_LAUDO"] = IntPairs({{1, 1}});
  rig.tables["LAU_LAUDO"].MutableRows().push_back({V(), V(std::int64_t(3))});
  rig.tables["LAU_LAUDO"].MutableRows().push_back({V(std::int64_t(1)), V()});
  RunExpLau(rig);
  // NULL first, as Firebird orders it; a NULL never matches, not even a NULL master key.
  EXPECT_EQ(rig.view.Lines, (std::vector<std::string>{
      "delete from LAU_LAUDO where PED_COD is null and EXP_COD = 3;",
      "delete from LAU_LAUDO where PED_COD = 1 and EXP_COD is null;"}));
}

// Comparison is case-sensitive: 'A' is an orphan beside master 'a'. O'Neil finds its master, so
// the doubling of quotes belongs to the written statement and not to the compared value.
TEST(CheckRelation, TextKeysAreQuotedAndComparedExactly) {
  using V = TMemoryRowSource::Value;
  auto textPairs = [](std::vector<std::pair<std::string, int>> pairs) {
    std::vector<TMemoryRowSource::Row> rows;
    for (auto& [a, b] : pairs) rows.push_back({V(a), V(std::int64_t(b))});
    return TMemoryRowSource({TextField("PED_COD"), IntField("EXP_COD")}, std::move(rows));
  };
  ScanRig rig;
  rig.tables["EXP_EXAMESPEDIDOS"] = textPairs({{"a", 1}, {"O'Neil", 2}});
  rig.tables["LAU_LAUDO"] = textPairs({{"A", 1}, {"O'Neil", 2}, {"x' or '1'='1", 3}});
  RunExpLau(rig);
  EXPECT_EQ(rig.view.Lines, (std::vector<std::string>{
      "delete from LAU_LAUDO where PED_COD = 'A' and EXP_COD = 1;",
      "delete from LAU_LAUDO where PED_COD = 'x'' or ''1''=''1' and EXP_COD = 3;"}));
}

// The scan only lists statements and deletes nothing: LAU_LAUDO pair (1, 2), an orphan in the
// first scan, still counts as a master in the second, so only (7, 7) is added there.
TEST(CheckRelation, TwoScansAppendBelowEachOther) {
  ScanRig rig;
  rig.tables["EXP_EXAMESPEDIDOS"] = IntPairs({{1, 1}});
  rig.tables["LAU_LAUDO"] = IntPairs({{1, 2}});
  rig.tables["RES_RESULTADO"] = IntPairs({{1, 2}, {7, 7}});
  RunExpLau(rig);
  CheckRelation(rig.view, rig.Components(), "LAU_LAUDO", "RES_RESULTADO", kKeys);
  EXPECT_EQ(rig.view.Lines, (std::vector<std::string>{
      "delete from LAU_LAUDO where PED_COD = 1 and EXP_COD = 2;",
      "delete from RES_RESULTADO where PED_COD = 7 and EXP_COD = 7;"}));
  // Opened once as detail and once as master: the second scan reads the table again instead of
  // reusing rows from the first.
  EXPECT_EQ(rig.tables["LAU_LAUDO"].OpenCount(), 2);
}

}  // namespace
