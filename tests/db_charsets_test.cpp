// The program's character-set tables against the engine's own: what the engine reads each byte
// as, and which byte it writes each character of the BMP as, asked of the engine set by set.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "charsets.h"
#include "datamodule.h"
#include "fbtest.h"

void PrintTo(const TCharSetInfo& set, std::ostream* os) { *os << set.Name; }

namespace {

// Upper-case hex of an OCTETS value, so NULs and blanks survive the trip.
const char kHexFunction[] = R"(
declare function hx(o varchar(32) character set octets) returns varchar(64)
as
declare i integer = 1;
declare v integer;
declare r varchar(64) = '';
begin
  while (i <= octet_length(o)) do
  begin
    v = ascii_val(substring(o from i for 1));
    r = r || substring('0123456789ABCDEF' from bin_shr(v, 4) + 1 for 1)
          || substring('0123456789ABCDEF' from bin_and(v, 15) + 1 for 1);
    i = i + 1;
  end
  return r;
end
)";

// Rows (N, hex) for N from `from` to `to`: the body sets o, the OCTETS value shown as hex;
// where the body fails, N gives no row.
std::string Block(int from, int to, const std::string& declarations, const std::string& body) {
  return "execute block returns (n integer, h varchar(64)) as\n" + declarations +
         "declare o varchar(32) character set octets;\n" + kHexFunction + "begin\n  n = " +
         std::to_string(from) + ";\n  while (n <= " + std::to_string(to) +
         ") do\n  begin\n    begin\n" + body +
         "      h = hx(o);\n      suspend;\n      when any do begin end\n"
         "    end\n    n = n + 1;\n  end\nend";
}

// Byte N of the set as the literal _SET x'..' reads it, in UTF-8.
std::string DecodeBlock(const std::string& set, int from, int to) {
  return Block(from, to, "declare x varchar(2);\n",
               "      x = substring('0123456789ABCDEF' from bin_shr(n, 4) + 1 for 1) ||\n"
               "          substring('0123456789ABCDEF' from bin_and(n, 15) + 1 for 1);\n"
               "      execute statement 'select cast(cast(_" + set + " x''' || x || ''' as "
               "varchar(8) character set utf8) as varchar(32) character set octets) from "
               "rdb$database' into o;\n");
}

// Code point N, written from UTF8 into the set, as the set's bytes. Surrogates give no row:
// the engine takes no surrogate as UTF-8.
std::string EncodeBlock(const std::string& set, int from, int to) {
  return Block(from, to, "declare u varchar(4) character set none;\n",
               "      if (n < 128) then u = ascii_char(n);\n"
               "      else if (n < 2048) then\n"
               "        u = ascii_char(192 + bin_shr(n, 6)) || ascii_char(128 + bin_and(n, 63));\n"
               "      else\n"
               "        u = ascii_char(224 + bin_shr(n, 12)) ||\n"
               "            ascii_char(128 + bin_and(bin_shr(n, 6), 63)) ||\n"
               "            ascii_char(128 + bin_and(n, 63));\n"
               "      o = cast(cast(cast(u as varchar(1) character set utf8) as varchar(4) "
               "character set " + set + ") as varchar(32) character set octets);\n");
}

std::string Bytes(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The one code point of UTF-8 bytes; -1 when they hold none or more than one.
std::int32_t OneCodePoint(const std::string& utf8) {
  if (utf8.empty()) return -1;
  const auto b0 = static_cast<unsigned char>(utf8[0]);
  const std::size_t n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  if (utf8.size() != n) return -1;
  std::int32_t cp = n == 1 ? b0 : b0 & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) cp = cp << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return cp;
}

std::string Hex(std::int32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(value));
  return buf;
}

class CharSetTables : public ::testing::TestWithParam<TCharSetInfo> {
 protected:
  void SetUp() override {
    TFbHelper::Create(path).Detach();
    c = std::make_unique<TDataComponents>(TConnectionSettings{});
    c->DB.SetDatabaseName(path);
    c->DB.Open();
  }
  // (N, bytes) rows of a block.
  std::map<int, std::string> Run(const std::string& block) {
    std::map<int, std::string> rows;
    TIBQuery& q = c->QMAS;
    q.SetSQL(block);
    q.Open();
    while (q.Next()) rows[static_cast<int>(q.AsInteger(0))] = Bytes(std::string(q.AsText(1)));
    q.Close();
    return rows;
  }

  TScratchDir dir;
  std::string path = dir.File("sets.fdb");
  std::unique_ptr<TDataComponents> c;
};

// Printable ASCII may be written in quotes only where the engine reads each byte 0x20–0x7E as
// that character and writes each such character as that byte.
TEST_P(CharSetTables, QuotesAsciiWhereTheEngineReadsAndWritesItAsAscii) {
  const TCharSetInfo& set = GetParam();
  const auto read = Run(DecodeBlock(set.Name, 0x20, 0x7E));
  const auto written = Run(EncodeBlock(set.Name, 0x20, 0x7E));
  std::string departures;
  for (int b = 0x20; b <= 0x7E; ++b) {
    const std::string ascii(1, static_cast<char>(b));
    auto r = read.find(b), w = written.find(b);
    if (r == read.end() || r->second != ascii) departures += " read " + Hex(b);
    if (w == written.end() || w->second != ascii) departures += " written " + Hex(b);
  }
  EXPECT_EQ(set.QuotesAscii, departures.empty()) << set.Name << ":" << departures;
}

// Across sets a text is decoded and encoded through the program's table, so every byte it
// decodes must be the engine's character, and the engine must write no other character as
// that byte. A byte the table leaves undefined makes its value refused, whatever the engine
// reads it as.
class CrossSetTables : public CharSetTables {};

TEST_P(CrossSetTables, TableIsTheEnginesBothWays) {
  const TCharSetInfo& set = GetParam();
  if (set.Cross == TCrossSet::Unicode) {
    // UTF-8 itself: each character of the BMP written as its own UTF-8 bytes.
    std::size_t written = 0;
    for (const auto& [cp, bytes] : Run(EncodeBlock(set.Name, 0, 0xFFFF))) {
      ++written;
      ASSERT_EQ(OneCodePoint(bytes), cp) << set.Name << " U+" << Hex(cp);
    }
    EXPECT_EQ(written, 0x10000u - 0x800u) << set.Name;
    return;
  }
  const auto& table = ByteTable(set);
  const auto read = Run(DecodeBlock(set.Name, 0, 255));
  std::string departures;
  int decoded = 0;
  for (int b = 0; b < 256; ++b) {
    if (table[b] < 0) continue;
    ++decoded;
    auto r = read.find(b);
    const std::int32_t engine = r == read.end() ? -1 : OneCodePoint(r->second);
    if (engine != table[b])
      departures += " byte " + Hex(b) + " is U+" + Hex(table[b]) + " here, " +
                    (engine < 0 ? std::string("unreadable") : "U+" + Hex(engine)) + " there;";
  }
  EXPECT_GE(decoded, 128) << set.Name << ": no table";
  for (const auto& [cp, bytes] : Run(EncodeBlock(set.Name, 0, 0xFFFF))) {
    if (bytes.size() != 1) {
      departures += " U+" + Hex(cp) + " written as " + std::to_string(bytes.size()) + " bytes;";
      continue;
    }
    const std::int32_t here = table[static_cast<unsigned char>(bytes[0])];
    if (here >= 0 && here != cp)
      departures += " U+" + Hex(cp) + " written as " + Hex(static_cast<unsigned char>(bytes[0])) +
                    ", which is U+" + Hex(here) + " here;";
  }
  EXPECT_TRUE(departures.empty()) << set.Name << ":" << departures;
}

std::string SetName(const ::testing::TestParamInfo<TCharSetInfo>& info) { return info.param.Name; }

std::vector<TCharSetInfo> ComparedAcrossSets() {
  std::vector<TCharSetInfo> sets;
  for (const TCharSetInfo& set : CharSets())
    if (set.Cross != TCrossSet::None) sets.push_back(set);
  return sets;
}

INSTANTIATE_TEST_SUITE_P(, CharSetTables, ::testing::ValuesIn(CharSets().begin(), CharSets().end()),
                         SetName);
INSTANTIATE_TEST_SUITE_P(, CrossSetTables, ::testing::ValuesIn(ComparedAcrossSets()), SetName);

}  // namespace
