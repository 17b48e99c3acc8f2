#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "charsets.h"
#include "interfaces.h"
#include "rowsource.h"

class TDataSetProvider;

// Value `row` of a text column held as one block of bytes and the end of each value in it.
inline std::string_view TextOfRow(const char* bytes, const std::size_t* ends, std::uint32_t row) {
  const std::size_t begin = row == 0 ? 0 : ends[row - 1];
  return {bytes + begin, ends[row] - begin};
}

struct TIndexDef {
  std::string Name;
  std::string Fields;  // column names joined with ";"
  unsigned Options = 0;
};

// In-memory key set: every row of its provider's query, held column by column, with at most
// one index built on them. Integer columns are held as numbers, text columns as their stored
// bytes without the pad, all of a column in one block; texts of one character set compare
// byte by byte, as the engine compares them under the set's default collation, so only
// columns in that collation are taken.
class TClientDataSet : public IKeySet {
 public:
  explicit TClientDataSet(std::string name);
  ~TClientDataSet() override;

  std::string ProviderName;  // the provider's component name, bound by the owner
  int PacketRecords = -1;    // all rows in one packet
  void SetProvider(TDataSetProvider* provider) { provider_ = provider; }
  bool Active() const { return active_; }

  // IKeySet
  const std::string& Name() const override { return name_; }
  void Open() override;
  void ClearIndexDefs() override;
  void AddIndexDef(const std::string& name, const std::string& fields, unsigned options) override;
  void SetIndexName(const std::string& name) override;
  void First() override;
  void Next() override;
  bool Eof() const override { return eof_; }
  int RecordCount() const override { return static_cast<int>(rowCount_); }
  int RecNo() const override;
  using IKeySet::FieldAsText;
  void FieldAsText(const std::string& column, TKeyValue& value) const override;
  bool Locate(const std::string& fields, const TKeyValues& values) override;
  void Close() override;

  const std::vector<TIndexDef>& IndexDefs() const { return indexDefs_; }
  const std::string& IndexName() const { return indexName_; }
  // Heap bytes held for the rows and the index, for the benchmark.
  std::size_t MemoryBytes() const;

  // Used by the provider: replaces the rows by all rows of the source, which is open.
  void LoadRows(IRowSource& source);

 private:
  friend class TDataSetProvider;
  struct Column {
    std::string Name;
    TFieldType Type = TFieldType::Integer;
    bool Integer = true;             // SmallInt, Integer, BigInt
    std::vector<std::int32_t> I32;   // SmallInt, Integer
    std::vector<std::int64_t> I64;   // BigInt
    std::string Bytes;               // Char, VarChar: every value, one after another
    std::vector<std::size_t> Ends;   // of each value in Bytes
    std::vector<std::uint8_t> Null;  // one byte a row; empty while no row is NULL
    std::string TypeName;
    const TCharSetInfo* CharSet = nullptr;  // of a text column
    bool Decodable = false;  // every value checked to be text of CharSet, once needed
    std::string_view TextAt(std::uint32_t row) const {
      return TextOfRow(Bytes.data(), Ends.data(), row);
    }
  };
  int FindColumn(const std::string& name) const;  // -1 when absent
  // For a value whose character set is not the column's (an integer's is none): fails where
  // the two cannot be compared as the engine compares them; otherwise the value's set, from
  // which it is recoded into the column's.
  [[gnu::noinline]] const TCharSetInfo* CheckComparable(Column& c, const TKeyValue& v);
  int ColumnOrFail(const std::string& name) const;
  std::vector<int> ParseFields(const std::string& fields) const;
  bool IsNullAt(const Column& c, std::uint32_t row) const;
  int CompareRows(std::uint32_t a, std::uint32_t b) const;
  std::uint32_t RowAt(std::size_t position) const;
  void BuildIndex(const TIndexDef& def);
  void Clear();

  std::string name_;
  TDataSetProvider* provider_ = nullptr;
  bool active_ = false;
  std::vector<Column> columns_;
  std::size_t rowCount_ = 0;
  std::vector<TIndexDef> indexDefs_;
  std::string indexName_;
  std::vector<int> indexColumns_;     // columns of the current index
  std::vector<std::uint32_t> order_;  // rows in index order; empty when that is the stored order
  std::size_t position_ = 0;          // current row, in the current order
  bool eof_ = true;

  // Look-up state: the field list last asked for, and where the last match was.
  std::string locateFields_;
  std::vector<int> locateColumns_;
  std::size_t finger_ = 0;
  std::vector<std::string> recoded_;  // look-up values recoded into their column's set
};

// Feeds a key set from its data set: opens it when closed, reads all rows, closes it again.
class TDataSetProvider {
 public:
  explicit TDataSetProvider(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  IRowSource* DataSet = nullptr;

  // On a failure the data set is closed, the key set stays closed, and the failure passes on
  // with blanks, control characters and full stops at its end removed.
  void Fill(TClientDataSet& target);
  // The key set was closed: close the data set should it still be open.
  void Reset();

 private:
  void Abandon(TClientDataSet& target);
  std::string name_;
};

// Message text as a key set passes a fill failure on.
std::string TrimFillMessage(const std::string& message);
