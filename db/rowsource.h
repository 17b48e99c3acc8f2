#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "charsets.h"

// Column types a key set can hold; everything else is Unsupported and fails the fill.
enum class TFieldType : std::uint8_t { SmallInt, Integer, BigInt, Char, VarChar, Unsupported };

struct TFieldDesc {
  std::string Name;
  TFieldType Type = TFieldType::Unsupported;
  std::string TypeName;  // as the database names it, for messages: "INTEGER", "NUMERIC(9,2)", "BLOB"
  // Char and VarChar columns only.
  const TCharSetInfo* CharSet = nullptr;  // nullptr: a character set this program does not know
  std::string CharSetName{};  // "WIN1252"; the id when the program does not know it
  int Collation = 0;          // 0: the character set's default collation, in byte order
  std::string CollationName{};  // "PT_BR", for messages
};

// Rows of a select, one at a time: what a provider reads into a key set.
class IRowSource {
 public:
  virtual ~IRowSource() = default;
  virtual bool Active() const = 0;
  // Runs the statement; afterwards Fields() describes its columns.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual const std::vector<TFieldDesc>& Fields() const = 0;
  // Moves to the next row; false when there is none.
  virtual bool Next() = 0;
  virtual bool IsNull(int column) const = 0;
  // For SmallInt, Integer and BigInt columns.
  virtual std::int64_t AsInteger(int column) const = 0;
  // For Char and VarChar columns: the stored bytes without the character set's pad (trailing
  // blanks; trailing NULs for OCTETS); valid until the next call.
  virtual std::string_view AsText(int column) const = 0;
};
