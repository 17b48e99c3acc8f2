#include "ibquery.h"

#include <algorithm>
#include <cstring>

#include "ibdatabase.h"
#include "ibexceptions.h"
#include "ibtransaction.h"
#include "scan.h"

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

// The description carries no precision: the storage's largest one stands in until the system
// tables give the declared one.
std::string Numeric(const XSQLVAR& v, int precision) {
  const char* kind = v.sqlsubtype == 2 ? "DECIMAL(" : "NUMERIC(";
  return kind + std::to_string(precision) + "," + std::to_string(-v.sqlscale) + ")";
}

// The attachment names no character set, so the engine describes a text column in its own:
// the character set id in the low byte of sqlsubtype, the collation id in the high byte. (With
// a connection character set it would describe that set instead, and collation 0.)
int CharSetOf(const XSQLVAR& v) { return static_cast<unsigned short>(v.sqlsubtype) & 0xFF; }
int CollationOf(const XSQLVAR& v) { return static_cast<unsigned short>(v.sqlsubtype) >> 8; }

// A name as the literal _UNICODE_FSS x'…' of its bytes.
std::string HexName(const char* name, short length) {
  std::string s = "_UNICODE_FSS ";
  AppendHex(s, std::string_view(name, static_cast<std::size_t>(std::max<short>(length, 0))));
  return s;
}

void DescribeText(const XSQLVAR& v, TFieldDesc& f) {
  const int id = CharSetOf(v);
  f.CharSet = FindCharSet(id);
  f.CharSetName = f.CharSet ? f.CharSet->Name : std::to_string(id);
  f.Collation = CollationOf(v);
  f.CollationName = std::to_string(f.Collation);  // the database's name is read at prepare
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
      DescribeText(v, f);
      break;
    case SQL_VARYING:
      f.Type = TFieldType::VarChar;
      f.TypeName = "VARCHAR";
      DescribeText(v, f);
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

// Firebird compares texts as if the shorter were padded with its character set's pad
// character (a blank; NUL for OCTETS), so pad characters at the end, of a CHAR or a VARCHAR,
// are no part of the value.
std::string_view TrimRight(const char* data, std::size_t length, char pad) {
  while (length > 0 && data[length - 1] == pad) --length;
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
  try {
    LookUpNames(transaction);
  } catch (...) {
    FreeStatement();
    throw;
  }
}

// Only ids and hex literals go into these texts, so no stored name can change what they read.
// The names are UNICODE_FSS in its default collation, so these reads refuse nothing
// themselves.
void TIBQuery::LookUpNames(TIBTransaction& transaction) {
  const XSQLDA* d = Sqlda(sqlda_);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const XSQLVAR& v = d->sqlvar[i];
    TFieldDesc& f = fields_[i];
    if (f.Collation != 0 && f.CharSet) {
      const std::string name = LookUp(
          transaction, "select rdb$collation_name from rdb$collations where "
                       "rdb$character_set_id = " + std::to_string(CharSetOf(v)) +
                       " and rdb$collation_id = " + std::to_string(CollationOf(v)));
      if (!name.empty()) f.CollationName = name;
    }
    const int type = v.sqltype & ~1;
    const bool numeric = (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) &&
                         (v.sqlsubtype != 0 || v.sqlscale != 0);
    if (numeric && v.relname_length > 0 && v.sqlname_length > 0) {
      const std::string precision = LookUp(
          transaction,
          "select f.rdb$field_precision from rdb$relation_fields r join rdb$fields f on "
          "f.rdb$field_name = r.rdb$field_source where r.rdb$relation_name = " +
              HexName(v.relname, v.relname_length) +
              " and r.rdb$field_name = " + HexName(v.sqlname, v.sqlname_length));
      if (!precision.empty() && precision != "0") f.TypeName = Numeric(v, std::stoi(precision));
    }
  }
}

std::string TIBQuery::LookUp(TIBTransaction& transaction, const std::string& sql) {
  TIBQuery names(name_);
  names.SetDatabase(database_);
  names.SetTransaction(&transaction);
  names.SetSQL(sql);
  names.Open();
  if (!names.Next() || names.IsNull(0)) return {};
  if (names.fields_[0].Type == TFieldType::Char || names.fields_[0].Type == TFieldType::VarChar)
    return std::string(names.AsText(0));
  return std::to_string(names.AsInteger(0));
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
    const TFieldDesc& f = fields_.back();
    c.Pad = f.CharSet && f.CharSet->Binary ? '\0' : ' ';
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
  const TFieldDesc& f = fields_[static_cast<std::size_t>(column)];
  const char* data = c.Data;
  std::size_t length = static_cast<std::size_t>(c.Length);
  if (c.Storage == TStorage::Varying) {
    short n;
    std::memcpy(&n, c.Data, sizeof n);
    data += sizeof(short);
    length = static_cast<std::size_t>(std::max<short>(n, 0));
  } else if (c.Storage != TStorage::Text) {
    throw EIBClientError(name_ + ": " + f.Name + " não é um texto");
  }
  // In every character set a 0x20 byte is a blank and never part of another character.
  return TrimRight(data, length, c.Pad);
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
