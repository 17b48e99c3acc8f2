#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "charsets.h"
#include "fbclient.h"
#include "interfaces.h"
#include "rowsource.h"

class TIBDatabase;
class TIBTransaction;

// A select over the connection, read row by row straight from the client's buffers.
// Its columns, with their names and types, come from the statement's description.
class TIBQuery : public IQuery, public IRowSource {
 public:
  explicit TIBQuery(std::string name);
  ~TIBQuery() override;
  TIBQuery(const TIBQuery&) = delete;
  TIBQuery& operator=(const TIBQuery&) = delete;

  const std::string& Name() const { return name_; }
  void SetDatabase(TIBDatabase* database);
  TIBDatabase* Database() const { return database_; }
  // Without one the connection's default transaction is used.
  void SetTransaction(TIBTransaction* transaction);
  TIBTransaction* Transaction() const { return transaction_; }

  // IQuery: closes the query and drops its prepared statement.
  void SetSQL(const std::string& text) override;
  const std::string& SQL() const { return sql_; }
  // Ends the cursor; never ends the transaction.
  void Close() override;
  bool Prepared() const { return statement_ != 0; }

  // IRowSource. Opening attaches again when the connection was lost, starts the transaction
  // when it is inactive, prepares the text when needed and executes it.
  bool Active() const override { return active_; }
  void Open() override;
  const std::vector<TFieldDesc>& Fields() const override { return fields_; }
  bool Next() override;
  bool IsNull(int column) const override;
  std::int64_t AsInteger(int column) const override;
  std::string_view AsText(int column) const override;

 private:
  friend class TIBDatabase;
  friend class TIBTransaction;
  enum class TStorage : std::uint8_t { Short, Long, Int64, Text, Varying, Other };
  struct TColumn {
    TStorage Storage;
    bool Nullable;
    const char* Data;
    const short* Null;
    short Length;  // bytes of a CHAR value
    char Pad = ' ';  // of a text column's character set
  };

  TIBTransaction& UsedTransaction() const;
  void Prepare(TIBTransaction& transaction);
  void Describe();
  // Names from the system tables for the messages of columns a key set refuses.
  void LookUpNames(TIBTransaction& transaction);
  // The first column of the first row of a select in that transaction, as text; empty when
  // there is none.
  std::string LookUp(TIBTransaction& transaction, const std::string& sql);
  // Both silent: used while a connection or a transaction is being taken down.
  void DropCursor();
  void FreeStatement();

  std::string name_;
  std::string sql_;
  TIBDatabase* database_ = nullptr;
  TIBTransaction* transaction_ = nullptr;
  TIBTransaction* preparedIn_ = nullptr;
  isc_stmt_handle statement_ = 0;
  bool active_ = false;
  bool eof_ = false;

  std::unique_ptr<char[]> sqlda_;  // XSQLDA of the result columns
  std::unique_ptr<std::int64_t[]> buffer_;  // their values and null flags
  std::vector<TFieldDesc> fields_;
  std::vector<TColumn> columns_;
};
