#pragma once
#include <cstdint>
#include <string>
#include <vector>

using TKeyColumns = std::vector<std::string>;

// The character set a text key is stored in, as far as the delete statement must know it.
struct TTextCharSet {
  int Id;
  const char* Name;  // as an introducer names it: "WIN1252"
  // The engine reads every byte 0x20–0x7E as that ASCII character and writes each such
  // character as that byte, so printable ASCII may go in quotes under any connection set.
  bool QuotesAscii;
  bool Binary;  // OCTETS: written as x'…' with no introducer
};

// One key column's value of one row in its text form. Kind tells how the delete statement
// must write it: integers bare, texts as literals of exactly these stored bytes in their own
// character set, NULL as "is null".
struct TKeyValue {
  enum class TKind : std::uint8_t {
    Integer,  // decimal digits
    Text,     // the stored bytes, the character set's pad removed
    Null,
  };
  std::string Text;  // empty for NULL
  TKind Kind = TKind::Null;
  // Of a text column, NULL values included; nullptr for an integer column.
  const TTextCharSet* CharSet = nullptr;
  // The column's type as the database names it ("INTEGER", "VARCHAR"), for messages; it
  // points into the key set the value was read from and lives as long as its rows.
  const char* TypeName = "";

  bool IsNull() const { return Kind == TKind::Null; }
  bool IsText() const { return Kind == TKind::Text || CharSet != nullptr; }
  friend bool operator==(const TKeyValue& a, const TKeyValue& b) {
    return a.Text == b.Text && a.Kind == b.Kind && a.CharSet == b.CharSet;
  }
};

// Element i belongs to key column i.
using TKeyValues = std::vector<TKeyValue>;
