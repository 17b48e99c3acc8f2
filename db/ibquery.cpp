#include "ibquery.h"

#include <algorithm>
#include <cstring>

#include "ibdatabase.h"
#include "ibexceptions.h"
#include "ibtransaction.h"

namespace {

constexpr short kFirstGuess = 4;  // result columns described at prepare before a re-describe

XSQLDA* Sqlda(const std::unique_ptr<char[]>& raw) { return reinterpret_cast<XSQLDA*>(raw.get()); }

std::unique_ptr<char[]> NewSqlda(short columns) {
  const std::size_t bytes = XSQLDA_LENGTH(columns);
  std::unique_ptr<char[]> raw(new char[bytes]);
  std::memset(raw.get(), 0, bytes);
  XSQLDA* d = Sqlda(raw);
  d->version = SQLDA_VERSION1;
  d->sqln = columns;
  return raw;
}

// The description carries no precision; the storage's largest one is shown instead.
std::string Numeric(const XSQLVAR& v, int precision) {
  const char* kind = v.sqlsubtype == 2 ? "DECIMAL(" : "NUMERIC(";
  return kind + std::to_string(precision) + "," + std::to_string(-v.sqlscale) + ")";
}

// The type as the database would name it; integers and texts are what a key set holds.
TFieldDesc DescribeField(const XSQLVAR& v) {
  TFieldDesc f;
  f.Name.assign(v.aliasname, static_cast<std::size_t>(std::max<short>(v.aliasname_length, 0)));
  const int type = v.sqltype & ~1;
  auto integer = [&](TFieldType t, const char* plain, int precision) {
    if (v.sqlscale == 0) {
      f.Type = t;
      f.TypeName = v.sqlsubtype ? Numeric(v, precision) : plain;
    } else {
      f.TypeName = Numeric(v, precision);
    }
  };
  switch (type) {
    case SQL_SHORT: integer(TFieldType::SmallInt, "SMALLINT", 4); break;
    case SQL_LONG: integer(TFieldType::Integer, "INTEGER", 9); break;
    case SQL_INT64: integer(TFieldType::BigInt, "BIGINT", 18); break;
    case SQL_TEXT:
      f.Type = TFieldType::Char;
      f.TypeName = "CHAR";
      break;
    case SQL_VARYING:
      f.Type = TFieldType::VarChar;
      f.TypeName = "VARCHAR";
      break;
    case SQL_FLOAT: f.TypeName = "FLOAT"; break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: f.TypeName = "DOUBLE PRECISION"; break;
    case SQL_TIMESTAMP: f.TypeName = "TIMESTAMP"; break;
    case SQL_TYPE_DATE: f.TypeName = "DATE"; break;
    case SQL_TYPE_TIME: f.TypeName = "TIME"; break;
    case SQL_BLOB: f.TypeName = "BLOB"; break;
    case SQL_ARRAY: f.TypeName = "ARRAY"; break;
    case SQL_BOOLEAN: f.TypeName = "BOOLEAN"; break;
    case SQL_NULL: f.TypeName = "NULL"; break;
    default: f.TypeName = "TIPO " + std::to_string(type); break;
  }
  return f;
}

// Firebird compares texts as if the shorter were padded with blanks, so the pad blanks of a
// CHAR, and trailing blanks of a VARCHAR, are no part of the value.
std::string_view TrimRight(const char* data, std::size_t length) {
  while (length > 0 && data[length - 1] == ' ') --length;
  return {data, length};
}

}  // namespace

TIBQuery::TIBQuery(std::string name) : name_(std::move(name)) {}

TIBQuery::~TIBQuery() {
  DropCursor();
  FreeStatement();
  SetDatabase(nullptr);
}

void TIBQuery::SetDatabase(TIBDatabase* database) {
  if (database == database_) return;
  DropCursor();
  FreeStatement();
  if (database_) {
    auto& list = database_->queries_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  database_ = database;
  if (database_) database_->queries_.push_back(this);
}

void TIBQuery::SetTransaction(TIBTransaction* transaction) {
  if (transaction == transaction_) return;
  DropCursor();
  FreeStatement();
  transaction_ = transaction;
}

void TIBQuery::SetSQL(const std::string& text) {
  Close();
  FreeStatement();
  sql_ = text;
}

TIBTransaction& TIBQuery::UsedTransaction() const {
  TIBTransaction* t = transaction_ ? transaction_ : database_->DefaultTransaction();
  if (!t) throw EIBClientError(name_ + ": Transaction não definida");
  return *t;
}

void TIBQuery::Open() {
  if (active_) return;
  if (!database_) throw EIBClientError(name_ + ": Database não definido");
  TIBTransaction& transaction = UsedTransaction();
  // After a lost connection the next open attaches again with the same name and settings.
  if (!database_->Connected()) database_->Open();
  if (!transaction.Active()) transaction.StartTransaction();
  if (!statement_) Prepare(transaction);

  TFbClient& client = database_->Client();
  ISC_STATUS_ARRAY status;
  if (client.dsql_execute(status, transaction.Handle(), &statement_, SQLDA_VERSION1, nullptr))
    database_->Fail(status);
  active_ = true;
  eof_ = false;
}

void TIBQuery::Prepare(TIBTransaction& transaction) {
  TFbClient& client = database_->Client();
  ISC_STATUS_ARRAY status;
  isc_stmt_handle statement = 0;
  if (client.dsql_allocate_statement(status, database_->Handle(), &statement))
    database_->Fail(status);
  statement_ = statement;
  preparedIn_ = &transaction;
  transaction.prepared_.push_back(this);

  sqlda_ = NewSqlda(kFirstGuess);
  if (client.dsql_prepare(status, transaction.Handle(), &statement_, 0, sql_.c_str(),
                          static_cast<unsigned short>(database_->SQLDialect()), Sqlda(sqlda_))) {
    FreeStatement();
    database_->Fail(status);
  }
  const short columns = Sqlda(sqlda_)->sqld;
  if (columns > kFirstGuess) {
    sqlda_ = NewSqlda(columns);
    if (client.dsql_describe(status, &statement_, SQLDA_VERSION1, Sqlda(sqlda_))) {
      FreeStatement();
      database_->Fail(status);
    }
  }
  Describe();
}

void TIBQuery::Describe() {
  XSQLDA* d = Sqlda(sqlda_);
  const int count = d->sqld;
  // One block for every value and null flag, each value on an 8-byte boundary.
  std::size_t words = static_cast<std::size_t>(count + 3) / 4;  // the null flags
  std::vector<std::size_t> offsets(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const XSQLVAR& v = d->sqlvar[i];
    std::size_t bytes = static_cast<std::size_t>(std::max<short>(v.sqllen, 0));
    if ((v.sqltype & ~1) == SQL_VARYING) bytes += sizeof(short);
    offsets[static_cast<std::size_t>(i)] = words;
    words += (bytes + 7) / 8;
  }
  buffer_.reset(new std::int64_t[words]());
  short* nulls = reinterpret_cast<short*>(buffer_.get());

  fields_.clear();
  columns_.clear();
  for (int i = 0; i < count; ++i) {
    XSQLVAR& v = d->sqlvar[i];
    v.sqldata = reinterpret_cast<char*>(buffer_.get() + offsets[static_cast<std::size_t>(i)]);
    v.sqlind = nulls + i;
    fields_.push_back(DescribeField(v));
    TColumn c{};
    switch (v.sqltype & ~1) {
      case SQL_SHORT: c.Storage = TStorage::Short; break;
      case SQL_LONG: c.Storage = TStorage::Long; break;
      case SQL_INT64: c.Storage = TStorage::Int64; break;
      case SQL_TEXT: c.Storage = TStorage::Text; break;
      case SQL_VARYING: c.Storage = TStorage::Varying; break;
      default: c.Storage = TStorage::Other; break;
    }
    c.Nullable = (v.sqltype & 1) != 0;
    c.Data = v.sqldata;
    c.Null = v.sqlind;
    c.Length = v.sqllen;
    columns_.push_back(c);
  }
}

bool TIBQuery::Next() {
  if (!active_ || eof_) return false;
  ISC_STATUS_ARRAY status;
  const ISC_STATUS result =
      database_->Client().dsql_fetch(status, &statement_, SQLDA_VERSION1, Sqlda(sqlda_));
  if (result == 0) return true;
  if (result == 100) {
    eof_ = true;
    return false;
  }
  database_->Fail(status);
}

bool TIBQuery::IsNull(int column) const {
  const TColumn& c = columns_[static_cast<std::size_t>(column)];
  return c.Nullable && *c.Null == -1;
}

std::int64_t TIBQuery::AsInteger(int column) const {
  const TColumn& c = columns_[static_cast<std::size_t>(column)];
  switch (c.Storage) {
    case TStorage::Short: {
      std::int16_t v;
      std::memcpy(&v, c.Data, sizeof v);
      return v;
    }
    case TStorage::Long: {
      std::int32_t v;
      std::memcpy(&v, c.Data, sizeof v);
      return v;
    }
    case TStorage::Int64: {
      std::int64_t v;
      std::memcpy(&v, c.Data, sizeof v);
      return v;
    }
    default:
      throw EIBClientError(name_ + ": " + fields_[static_cast<std::size_t>(column)].Name +
                           " não é um número inteiro");
  }
}

std::string_view TIBQuery::AsText(int column) const {
  const TColumn& c = columns_[static_cast<std::size_t>(column)];
  if (c.Storage == TStorage::Text) return TrimRight(c.Data, static_cast<std::size_t>(c.Length));
  if (c.Storage == TStorage::Varying) {
    short length;
    std::memcpy(&length, c.Data, sizeof length);
    return TrimRight(c.Data + sizeof(short), static_cast<std::size_t>(std::max<short>(length, 0)));
  }
  throw EIBClientError(name_ + ": " + fields_[static_cast<std::size_t>(column)].Name +
                       " não é um texto");
}

void TIBQuery::Close() {
  if (!active_) return;
  active_ = false;
  eof_ = false;
  ISC_STATUS_ARRAY status;
  if (database_->Client().dsql_free_statement(status, &statement_, DSQL_close))
    database_->Fail(status);
}

void TIBQuery::DropCursor() {
  if (!active_) return;
  active_ = false;
  eof_ = false;
  if (!database_) return;
  ISC_STATUS_ARRAY ignored;
  database_->Client().dsql_free_statement(ignored, &statement_, DSQL_close);
}

void TIBQuery::FreeStatement() {
  active_ = false;
  eof_ = false;
  if (preparedIn_) {
    preparedIn_->Forget(this);
    preparedIn_ = nullptr;
  }
  if (!statement_) return;
  ISC_STATUS_ARRAY ignored;
  if (database_) database_->Client().dsql_free_statement(ignored, &statement_, DSQL_drop);
  statement_ = 0;
}
