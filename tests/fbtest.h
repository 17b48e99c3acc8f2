/*
 * Gives a test a private folder, creates Firebird databases in it, and runs set-up SQL and
 * single-number queries over a direct client attachment. The usual path is a file name from
 * TScratchDir, then TFbHelper::Create, then Execute with the statements that SchemaStatements and
 * InsertPairs build. Execute commits after each statement and Scalar reads in a new transaction,
 * so the two sides of a test see each other's committed work. Failed calls that pass through Check
 * end as std::runtime_error with the SQL or step and the engine's text. The folder has to outlive
 * the helpers attached to files in it.
 */
#pragma once
// Scratch databases for the tests: a temporary folder, Firebird files created in it through
// the embedded engine, and a second attachment that sets up data and watches from the side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fbclient.h"

// A folder of its own under the system's temporary folder, removed at the end.
class TScratchDir {
 public:
  TScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "orphan-db-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so templ holds the real folder name only
    // after this call.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
  }
  ~TScratchDir() {
    // With an error_code, a file system error while removing is not thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Only builds the path; the file is created by whoever uses the name.
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A plain ISC attachment, independent of the components under test.
class TFbHelper {
 public:
  // Creates the database file (dialect 3 or 1) owned by the user; the helper stays attached.
  static TFbHelper Create(const std::string& path, int dialect = 3,
                          const std::string& user = "TESTER") {
    TFbHelper h;
    const std::string sql = "create database '" + path + "' user '" + user +
                            "' page_size 8192 default character set UTF8";
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = 0;
    // CREATE DATABASE runs without an attachment or transaction: db_ goes in as 0 and comes back
    // as the handle of the new attachment.
    h.Check(h.fb_.dsql_execute_immediate(status, &h.db_, &tr, 0, sql.c_str(),
                                         static_cast<unsigned short>(dialect), nullptr),
            status, sql);
    h.dialect_ = dialect;
    return h;
  }

  TFbHelper(const std::string& name, const std::string& user = "TESTER",
            const std::string& password = "", int dialect = 3)
      : dialect_(dialect) {
    // The parameter block is a version byte followed by items of code, length and value. "TESTER"
    // adds its code, the byte 6 and six letters; an empty password still adds its code and a 0.
    // The length has one byte, so a value can take at most 255.
    std::string dpb(1, isc_dpb_version1);
    for (auto [code, value] : {std::pair{isc_dpb_user_name, user}, {isc_dpb_password, password}}) {
      dpb += static_cast<char>(code);
      dpb += static_cast<char>(value.size());
      dpb += value;
    }
    ISC_STATUS_ARRAY status;
    Check(fb_.attach_database(status, 0, name.c_str(), &db_, static_cast<short>(dpb.size()),
                              dpb.data()),
          status, "attach " + name);
  }
  TFbHelper(TFbHelper&& other) noexcept : db_(other.db_), dialect_(other.dialect_) {
    // The handle has one owner: with 0 here, the destructor of the moved-from helper detaches
    // nothing.
    other.db_ = 0;
  }
  ~TFbHelper() { Detach(); }

  void Detach() {
    // 0 means not attached, so Detach may be called by hand and again by the destructor.
    if (!db_) return;
    ISC_STATUS_ARRAY status;
    fb_.detach_database(status, &db_);
    db_ = 0;
  }

  // Each statement in a transaction of its own, committed.
  void Execute(const std::vector<std::string>& statements) {
    for (const std::string& sql : statements) {
      // A table can be used only after the statement that created it is committed, so a list may
      // create a table and then fill it.
      isc_tr_handle tr = Start();
      ISC_STATUS_ARRAY status;
      Check(fb_.dsql_execute_immediate(status, &db_, &tr, 0, sql.c_str(),
                                       static_cast<unsigned short>(dialect_), nullptr),
            status, sql);
      Check(fb_.commit_transaction(status, &tr), status, "commit");
    }
  }
  void Execute(const std::string& sql) { Execute(std::vector<std::string>{sql}); }

  // The first column of the first row, as an integer; -1 when there is no row.
  std::int64_t Scalar(const std::string& sql) {
    isc_tr_handle tr = Start();
    ISC_STATUS_ARRAY status;
    isc_stmt_handle st = 0;
    Check(fb_.dsql_allocate_statement(status, &db_, &st), status, "allocate");
    // Room for one column description, aligned because the bytes are used as an XSQLDA.
    alignas(XSQLDA) char raw[XSQLDA_LENGTH(1)] = {};
    XSQLDA* da = reinterpret_cast<XSQLDA*>(raw);
    da->version = SQLDA_VERSION1;
    da->sqln = 1;
    Check(fb_.dsql_prepare(status, &tr, &st, 0, sql.c_str(), static_cast<unsigned short>(dialect_), da),
          status, sql);
    std::int64_t value = 0;
    short null = 0;
    XSQLVAR& v = da->sqlvar[0];
    v.sqldata = reinterpret_cast<char*>(&value);
    v.sqlind = &null;
    // Has the engine convert the column to 64 bits on fetch, whatever integer type it has. The
    // lowest bit of sqltype says that the column may be null and is carried over.
    if ((v.sqltype & ~1) != SQL_INT64) v.sqltype = static_cast<short>(SQL_INT64 | (v.sqltype & 1));
    v.sqlscale = 0;
    v.sqllen = sizeof value;
    Check(fb_.dsql_execute(status, &tr, &st, SQLDA_VERSION1, nullptr), status, sql);
    const ISC_STATUS r = fb_.dsql_fetch(status, &st, SQLDA_VERSION1, da);
    // 100 is the end of the data, not an error; it becomes -1 below.
    if (r != 0 && r != 100) Check(r, status, sql);
    fb_.dsql_free_statement(status, &st, DSQL_drop);
    fb_.commit_transaction(status, &tr);
    return r == 100 ? -1 : value;
  }

 private:
  TFbHelper() = default;
  isc_tr_handle Start() {
    // Read committed with record versions sees the latest committed rows without being held up by
    // a writer. With nowait a lock conflict fails at once, so a test cannot hang on it.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait, isc_tpb_write};
    TFbTeb teb{&db_, sizeof tpb, tpb};
    isc_tr_handle tr = 0;
    ISC_STATUS_ARRAY status;
    Check(fb_.start_multiple(status, &tr, 1, &teb), status, "start transaction");
    return tr;
  }
  void Check(ISC_STATUS result, const ISC_STATUS* status, const std::string& what) {
    if (result) throw std::runtime_error(what + ": " + fb_.ErrorText(status));
  }

  TFbClient& fb_ = TFbClient::Load();
  isc_db_handle db_ = 0;
  int dialect_ = 3;
};

// The system's three tables, keyed by PED_COD and EXP_COD.
inline std::vector<std::string> SchemaStatements() {
  return {"create table EXP_EXAMESPEDIDOS (PED_COD integer not null, EXP_COD integer not null)",
          "create table LAU_LAUDO (PED_COD integer not null, EXP_COD integer not null)",
          "create table RES_RESULTADO (PED_COD integer not null, EXP_COD integer not null)"};
}

// Puts all rows into one EXECUTE BLOCK, so they go in with one statement and one commit. The pair
// (1, 2) becomes "insert into T values (1, 2);", which relies on the order of the table's columns;
// no pairs give an empty block.
inline std::string InsertPairs(const std::string& table,
                               const std::vector<std::pair<int, int>>& pairs) {
  std::string sql = "execute block as begin\n";
  for (auto [a, b] : pairs)
    sql += "insert into " + table + " values (" + std::to_string(a) + ", " + std::to_string(b) +
           ");\n";
  return sql + "end";
}
