#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Column types a key set can hold; everything else is Unsupported and fails the fill.
enum class TFieldType : std::uint8_t { SmallInt, Integer, BigInt, Char, VarChar, Unsupported };

// How the values of a Char or VarChar column are read.
enum class TTextForm : std::uint8_t {
  Utf8,     // decoded from the column's character set to UTF-8; pad blanks dropped
  Raw,      // character set NONE: the stored bytes; pad blanks dropped
  Octets,   // character set OCTETS: the stored bytes; pad NULs dropped, blanks kept
  Unknown,  // a character set this program cannot decode: the column fails a fill
};

struct TFieldDesc {
  std::string Name;
  TFieldType Type = TFieldType::Unsupported;
  std::string TypeName;  // as the database names it, for messages: "INTEGER", "NUMERIC(9,2)", "BLOB"
  // Char and VarChar columns only.
  TTextForm Form = TTextForm::Utf8;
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
  // For Char and VarChar columns, in the column's form; valid until the next call.
  virtual std::string_view AsText(int column) const = 0;
};
