/*
 * Serves rows from a vector through the row source interface, so that a key set can be filled
 * without a database. Open rewinds to the first row, Next steps forward, and the value methods
 * read the row that Next last delivered.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "rowsource.h"

// Rows held in memory: a row source for key sets filled without a database.
class TMemoryRowSource : public IRowSource {
 public:
  using Value = std::optional<std::variant<std::int64_t, std::string>>;
  using Row = std::vector<Value>;

  TMemoryRowSource() = default;
  TMemoryRowSource(std::vector<TFieldDesc> fields, std::vector<Row> rows)
      : fields_(std::move(fields)), rows_(std::move(rows)) {}

  std::vector<TFieldDesc>& MutableFields() { return fields_; }
  std::vector<Row>& MutableRows() { return rows_; }
  int OpenCount() const { return openCount_; }

  bool Active() const override { return active_; }
  void Open() override {
    ++openCount_;
    active_ = true;
    next_ = 0;
  }
  void Close() override { active_ = false; }
  const std::vector<TFieldDesc>& Fields() const override { return fields_; }
  // Moves current_ only when a row is left, so Next must have returned true before a value is
  // read.
  bool Next() override {
    if (next_ >= rows_.size()) return false;
    current_ = next_++;
    return true;
  }
  bool IsNull(int column) const override { return !rows_[current_][column].has_value(); }
  // Needs a non-NULL value, so ask IsNull first; a value of the other type makes std::get throw
  // std::bad_variant_access.
  std::int64_t AsInteger(int column) const override {
    return std::get<std::int64_t>(*rows_[current_][column]);
  }
  std::string_view AsText(int column) const override {
    return std::get<std::string>(*rows_[current_][column]);
  }

 private:
  std::vector<TFieldDesc> fields_;
  std::vector<Row> rows_;
  bool active_ = false;
  std::size_t next_ = 0, current_ = 0;
  int openCount_ = 0;
};
