/*
 * Fills key sets from rows held in memory and checks what the scan relies on: order, row numbers,
 * text forms of values, exact look-up, memory use and the wording of failures. Most tests build a
 * Filled, which wires rows to a provider and the provider to a key set, then open it with or
 * without an index and probe it. Failures are compared as whole texts through Message, so a
 * changed word in an error breaks a test here. TrimFillMessage is checked on plain strings,
 * without a key set.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>

#include "keyset.h"
#include "scan.h"
#include "scan_fixture.h"

namespace {

using V = TMemoryRowSource::Value;
using K = TKeyValue::TKind;

// A key set filled from rows in memory through its provider.
struct Filled {
  // Declared in the order rows, provider, key set, so destruction runs the other way and neither
  // pointer outlives its target. Both pointers lead into this same object, so a copied or moved
  // Filled would still point at the old one.
  TMemoryRowSource rows;
  TDataSetProvider dsp{"dspDET"};
  TClientDataSet cds{"cdsDET"};
  explicit Filled(TMemoryRowSource source) : rows(std::move(source)) {
    dsp.DataSet = &rows;
    cds.SetProvider(&dsp);
  }
  // Sorting happens on rows already read, and the cursor is then put on the first one. Old
  // definitions are cleared first, so a second call does not add another "pk". Options of 0 let
  // equal keys through; with the default, SetIndexName throws on them.
  void OpenIndexed(unsigned options = ixUnique) {
    cds.Open();
    cds.ClearIndexDefs();
    cds.AddIndexDef("pk", "PED_COD;EXP_COD", options);
    cds.SetIndexName("pk");
    cds.First();
  }
};

// Gives the text of the exception, or a fixed phrase when nothing was thrown, so one comparison
// covers both outcomes. Only exceptions derived from std::exception are caught; others escape to
// the test framework.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no failure)";
}

TEST(KeySet, OpenReadsEveryRowAndClosesTheSource) {
  Filled f(IntPairs({{2, 1}, {1, 1}}));
  f.cds.Open();
  EXPECT_TRUE(f.cds.Active());
  // The set holds its own rows after the fill, so the source is closed again while the set stays
  // active.
  EXPECT_FALSE(f.rows.Active());
  EXPECT_EQ(f.cds.RecordCount(), 2);
  f.cds.Close();
  EXPECT_FALSE(f.cds.Active());
  EXPECT_EQ(f.cds.RecordCount(), 0);
  f.cds.Open();
  EXPECT_EQ(f.rows.OpenCount(), 2);  // a close drops the rows; the next open reads anew
}

TEST(KeySet, IndexOrdersRowsAndNumbersThemFromOne) {
  // 9 and 10 tell numeric order from text order: compared as text, "10" would come before "9".
  Filled f(IntPairs({{10, 1}, {9, 2}, {9, 1}}));
  f.OpenIndexed();
  std::vector<std::string> seen;
  for (; !f.cds.Eof(); f.cds.Next())
    seen.push_back(std::to_string(f.cds.RecNo()) + ":" + f.cds.FieldAsText("PED_COD").Text + "," +
                   f.cds.FieldAsText("EXP_COD").Text);
  EXPECT_EQ(seen, (std::vector<std::string>{"1:9,1", "2:9,2", "3:10,1"}));
  EXPECT_EQ(f.cds.RecNo(), 3);  // next on the last row leaves it current
  ASSERT_EQ(f.cds.IndexDefs().size(), 1u);
  EXPECT_EQ(f.cds.IndexName(), "pk");
}

TEST(KeySet, EmptySetIsAtEndOfDataAtOnce) {
  Filled f(IntPairs({}));
  f.OpenIndexed();
  EXPECT_TRUE(f.cds.Eof());
  EXPECT_EQ(f.cds.RecordCount(), 0);
  // A look-up with no rows answers false and does not throw.
  EXPECT_FALSE(f.cds.Locate("PED_COD;EXP_COD", {{"1", K::Integer}, {"1", K::Integer}}));
}

// Each value goes out as text and comes back in through Locate, so formatting and parsing must
// both cover the whole range. LLONG_MIN is the hard case: its magnitude, 9223372036854775808, does
// not fit a positive 64-bit integer. The kind is Integer whatever the width of the column.
TEST(KeySet, TextFormOfIntegerColumns) {
  struct Case { std::int64_t value; TFieldType type; std::string text; };
  const Case cases[] = {
      {0, TFieldType::Integer, "0"},
      {-45, TFieldType::Integer, "-45"},
      {7, TFieldType::SmallInt, "7"},
      {INT_MIN, TFieldType::Integer, "-2147483648"},
      {INT_MAX, TFieldType::Integer, "2147483647"},
      {LLONG_MIN, TFieldType::BigInt, "-9223372036854775808"},
      {LLONG_MAX, TFieldType::BigInt, "9223372036854775807"},
  };
  for (const Case& c : cases) {
    Filled f(TMemoryRowSource({{"K", c.type, "X"}}, {{V(c.value)}}));
    f.cds.Open();
    f.cds.First();
    EXPECT_EQ(f.cds.FieldAsText("K"), (TKeyValue{c.text, K::Integer}));
    EXPECT_TRUE(f.cds.Locate("K", {{c.text, K::Integer}})) << c.text;
  }
}

TEST(KeySet, DetailKeyValuesReadsTheCurrentRowByNameWithoutRegardToCase) {
  // The first column is named in lower case and asked for in upper case. V() in the second row is
  // a NULL, which must come back as empty text of kind Null, not as "0".
  Filled f(TMemoryRowSource({{"ped_cod", TFieldType::Integer, "INTEGER"},
                             {"EXP_COD", TFieldType::Integer, "INTEGER"}},
                            {{V(std::int64_t(815)), V(std::int64_t(3))},
                             {V(), V(std::int64_t(4))}}));
  f.cds.Open();
  f.cds.First();
  EXPECT_EQ(DetailKeyValues(f.cds, {"PED_COD", "EXP_COD"}),
            (TKeyValues{{"815", K::Integer}, {"3", K::Integer}}));
  f.cds.Next();
  EXPECT_EQ(DetailKeyValues(f.cds, {"PED_COD", "EXP_COD"}),
            (TKeyValues{{"", K::Null}, {"4", K::Integer}}));
  EXPECT_EQ(f.cds.RecNo(), 2);  // the row source stays where it was
  EXPECT_TRUE(DetailKeyValues(f.cds, {}).empty());
  EXPECT_EQ(DetailKeyValues(f.cds, {"EXP_COD"}).size(), 1u);
}

TEST(KeySet, MissingColumnAndClosedSetFailWithTheSetsName) {
  Filled f(IntPairs({{1, 1}}));
  // The set is not open yet, so even a column the source has counts as not found. After the open
  // PED_COD resolves, and the message names the second column, the one that fails.
  EXPECT_EQ(Message([&] { DetailKeyValues(f.cds, {"PED_COD"}); }),
            "cdsDET: Campo 'PED_COD' não encontrado");
  f.cds.Open();
  EXPECT_EQ(Message([&] { DetailKeyValues(f.cds, {"PED_COD", "EXP_CÓD"}); }),
            "cdsDET: Campo 'EXP_CÓD' não encontrado");
}

TEST(KeySet, UniqueIndexRefusesEqualKeys) {
  // The equal keys stand apart, in rows 1 and 3, so comparing neighbours in the order of arrival
  // would miss them.
  Filled f(IntPairs({{1, 2}, {1, 1}, {1, 2}}));
  f.cds.Open();
  // Called outside Message on purpose: defining the index must not throw, the duplicate only shows
  // when the index is selected.
  f.cds.AddIndexDef("pk", "PED_COD;EXP_COD", ixUnique);
  EXPECT_EQ(Message([&] { f.cds.SetIndexName("pk"); }),
            "cdsDET: Chave duplicada no índice 'pk'");
  Filled plain(IntPairs({{1, 2}, {1, 1}, {1, 2}}));
  EXPECT_EQ(Message([&] { plain.OpenIndexed(0); }), "(no failure)");
}

TEST(KeySet, UnsupportedColumnTypeFailsTheFill) {
  // There are no rows, so the failure has to come from the column's description and not from a
  // value. Both the set and the source must end up closed after it.
  Filled f(TMemoryRowSource({IntField("PED_COD"), {"VALOR", TFieldType::Unsupported, "NUMERIC(9,2)"}},
                            {}));
  EXPECT_EQ(Message([&] { f.cds.Open(); }),
            "cdsDET: Campo 'VALOR' de tipo NUMERIC(9,2) não suportado");
  EXPECT_FALSE(f.cds.Active());
  EXPECT_FALSE(f.rows.Active());
}

TEST(KeySet, LocateMatchesExactlyOnEveryField) {
  // "abc" and "abc " are two different keys: a trailing blank counts. A list with fewer values
  // than fields finds nothing and does not throw.
  Filled f(TMemoryRowSource({TextField("PED_COD"), IntField("EXP_COD")},
                            {{V(std::string("abc")), V(std::int64_t(1))},
                             {V(std::string("abc ")), V(std::int64_t(2))}}));
  f.OpenIndexed();
  struct Case { TKeyValues values; bool found; };
  const Case cases[] = {
      {{TextValue("abc"), {"1", K::Integer}}, true},
      {{TextValue("ABC"), {"1", K::Integer}}, false},   // case-sensitive
      {{TextValue("abc"), {"2", K::Integer}}, false},   // no partial match
      {{TextValue("abc "), {"2", K::Integer}}, true},
      {{TextValue("abc"), {"1x", K::Integer}}, false},  // not a number
      {{TextValue("abc"), {"", K::Null}}, false},
      {{TextValue("abc")}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(f.cds.Locate("PED_COD;EXP_COD", c.values), c.found);
  // Fields other than the index's are searched row by row.
  EXPECT_TRUE(f.cds.Locate("EXP_COD", {{"2", K::Integer}}));
  // 99999999999 is beyond the 32-bit maximum of 2147483647; such a value is simply absent, not an
  // error.
  EXPECT_FALSE(f.cds.Locate("EXP_COD", {{"99999999999", K::Integer}}));
}

// Across character sets only what the engine provably compares the same way is looked up, the
// value recoded into the column's own bytes; everything else fails at the first look-up, NULL
// included, naming the set, the column and both sides.
TEST(KeySet, LookUpAcrossTypesAndCharacterSets) {
  enum { NONE = 0, UTF8 = 4, SJIS = 5, WIN1252 = 53 };
  const std::string found = "found", absent = "absent";
  const std::string intVsText =
      "cdsDET: Campo 'K' de tipo INTEGER não comparável com o valor procurado, de tipo VARCHAR";
  const std::string textVsInt =
      "cdsDET: Campo 'K' de tipo VARCHAR não comparável com o valor procurado, de tipo INTEGER";
  struct Case { TFieldDesc column; V stored; TKeyValue probe; std::string outcome; };
  // In the first row the column holds ã as the two bytes C3 A3 and the probe has the single byte
  // E3, so a match needs recoding, not a byte comparison. A character the column's set lacks is
  // absent, while a pair of sets that is not comparable is an error. The NULL probes carry a type
  // name, and a character set where they are text, so they are refused like other values.
  const Case cases[] = {
      {TextField("K", UTF8), V("Jo\u00E3o"), TextValue("Jo\xE3o", WIN1252), found},
      {TextField("K", WIN1252), V("Jo\xE3o"), TextValue("Jo\u00E3o"), found},
      {TextField("K", WIN1252), V("\x80"), TextValue("\u20AC"), found},
      {TextField("K", WIN1252), V("Jo\xE3o"), TextValue("Jo\u0103o"), absent},  // no ă there
      {TextField("K", SJIS), V("C:\\dir"), TextValue("C:\\dir", SJIS), found},
      {TextField("K", SJIS), V("C:\\dir"), TextValue("C:\\dir"),
       "cdsDET: Campo 'K' com character set SJIS_0208 não comparável com o valor procurado, "
       "de character set UTF8"},
      {TextField("K", NONE), V("abc"), TextValue("abc"),
       "cdsDET: Campo 'K' com character set NONE não comparável com o valor procurado, "
       "de character set UTF8"},
      {TextField("K", UTF8), V("abc"), {"", K::Null, FindCharSet(NONE), "VARCHAR"},
       "cdsDET: Campo 'K' com character set UTF8 não comparável com o valor procurado, "
       "de character set NONE"},
      // Bytes the engine cannot transliterate, on either side.
      {TextField("K", WIN1252), V("\x81"), TextValue("a"),
       "cdsDET: Campo 'K' com valor inválido em WIN1252"},
      {TextField("K", UTF8), V("a"), TextValue("\x81", WIN1252),
       "cdsDET: Campo 'K' não comparável com o valor procurado, inválido em WIN1252"},
      // The engine turns the text into a number.
      {IntField("K"), V(std::int64_t(2)), TextValue("2"), intVsText},
      {IntField("K"), V(std::int64_t(2)), {"", K::Null, FindCharSet(UTF8), "VARCHAR"}, intVsText},
      {TextField("K"), V("2"), {"2", K::Integer, nullptr, "INTEGER"}, textVsInt},
      {TextField("K"), V("2"), {"", K::Null, nullptr, "INTEGER"}, textVsInt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    Filled f(TMemoryRowSource({c.column}, {{c.stored}}));
    // Opened outside Message, so a stored byte that is invalid in its character set must not fail
    // the fill, only the look-up.
    f.cds.Open();
    // The lambda throws on both answers, so Message returns "found", "absent" or the text of
    // Locate's own failure.
    const std::string outcome = Message([&] {
      if (f.cds.Locate("K", {c.probe})) throw std::runtime_error("found");
      throw std::runtime_error("absent");
    });
    EXPECT_EQ(outcome, c.outcome);
  }
}

TEST(KeySet, LocateAgreesWithASetWhateverTheOrderOfLookUps) {
  // A fixed seed keeps the rows and probes the same from run to run.
  std::mt19937 rng(7);
  std::set<std::pair<int, int>> keys;
  while (keys.size() < 3000) keys.insert({int(rng() % 500) - 100, int(rng() % 50)});
  std::vector<std::pair<int, int>> shuffled(keys.begin(), keys.end());
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  Filled f(IntPairs(shuffled));
  f.OpenIndexed();
  for (int round = 0; round < 2; ++round) {
    // Round one walks 500 first values by 40 second values: i = 41 gives (-99, 1). Round two draws
    // from -110 to 409 and 0 to 54, wider than the stored -100 to 399 and 0 to 49, so it also
    // probes outside both ends. Both rounds use one key set, so nothing remembered from an earlier
    // look-up may change an answer.
    for (int i = 0; i < 20000; ++i) {
      // the first round ascending (the scan's pattern), the second at random
      const std::pair<int, int> probe = round == 0
          ? std::pair<int, int>{i / 40 - 100, i % 40}
          : std::pair<int, int>{int(rng() % 520) - 110, int(rng() % 55)};
      const bool found = f.cds.Locate("PED_COD;EXP_COD", {{std::to_string(probe.first), K::Integer},
                                                           {std::to_string(probe.second), K::Integer}});
      // Stops at the first mismatch, which would otherwise be followed by up to 40000 more checks.
      ASSERT_EQ(found, keys.count(probe) == 1) << probe.first << "," << probe.second;
    }
  }
}

TEST(KeySet, TwoIntegerColumnsInKeyOrderHoldEightBytesARow) {
  std::vector<std::pair<int, int>> pairs;
  // i = 57 gives (5, 7), so the pairs arrive unique and already in key order.
  for (int i = 0; i < 100000; ++i) pairs.push_back({i / 10, i % 10});
  Filled f(IntPairs(pairs));
  f.OpenIndexed();
  // 800000 bytes for 100000 rows: room for two 32-bit values a row, and none for a row number
  // beside them.
  EXPECT_LE(f.cds.MemoryBytes(), 8u * pairs.size());
}

TEST(KeySet, FillFailureMessageLosesItsTrailingBlanksAndFullStops) {
  struct Case { std::string in, out; };
  // Blanks, line breaks, tabs and full stops are cut in any mixture, but only from the end: the
  // break inside the first text stays. A text of nothing but full stops becomes empty.
  const Case cases[] = {
      {"Table unknown\r\nX.", "Table unknown\r\nX"},
      {"a. . \r\n\t", "a"},
      {"ends with (x)", "ends with (x)"},
      {"...", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimFillMessage(c.in), c.out);
}

}  // namespace
