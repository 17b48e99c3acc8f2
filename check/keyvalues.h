#pragma once
#include <cstdint>
#include <string>
#include <vector>

using TKeyColumns = std::vector<std::string>;

// One key column's value of one row in its text form. Kind tells how the delete statement
// must write it: integers bare, texts as literals that name exactly these characters or bytes,
// NULL as "is null".
struct TKeyValue {
  enum class TKind : std::uint8_t {
    Integer,
    Text,     // UTF-8
    RawText,  // the bytes of a column of character set NONE
    Octets,   // the bytes of a column of character set OCTETS
    Null,
  };
  std::string Text;  // empty for NULL
  TKind Kind = TKind::Null;

  bool IsNull() const { return Kind == TKind::Null; }
  friend bool operator==(const TKeyValue&, const TKeyValue&) = default;
};

// Element i belongs to key column i.
using TKeyValues = std::vector<TKeyValue>;
