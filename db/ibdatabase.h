#pragma once
#include <string>
#include <vector>

#include "fbclient.h"

class TIBTransaction;
class TIBQuery;

// User name and password the connection attaches with.
struct TConnectionSettings {
  std::string UserName = "sysdba";
  std::string Password;

  // ISC_USER and ISC_PASSWORD, as Firebird's own tools read them.
  static TConnectionSettings FromEnvironment();
  // The connection's two parameter lines, the user name first.
  std::vector<std::string> Params() const;
};

// The attach's parameter buffer for the connection's Params: exactly the user name item, then
// the password item (sent even when empty). Raises EIBClientError for a value over 255 bytes
// or an unknown line.
std::string DatabaseParameterBuffer(const std::vector<std::string>& params);

// The connection to one database. Creating it loads the client library.
class TIBDatabase {
 public:
  explicit TIBDatabase(const std::string& clientLibrary = kClientLibrary);
  ~TIBDatabase();
  TIBDatabase(const TIBDatabase&) = delete;
  TIBDatabase& operator=(const TIBDatabase&) = delete;

  // Only while closed; the same name again changes nothing.
  void SetDatabaseName(const std::string& name);
  const std::string& DatabaseName() const { return databaseName_; }
  std::vector<std::string> Params;  // "user_name=...", "password=..."
  bool LoginPrompt = false;
  int IdleTimer = 0;
  // The dialect asked for, lowered to the database's own while attached to an older one.
  int SQLDialect() const { return dialect_; }
  void SetSQLDialect(int dialect);
  void SetDefaultTransaction(TIBTransaction* transaction);
  TIBTransaction* DefaultTransaction() const { return defaultTransaction_; }

  // Attaches; nothing when attached. Does not start the transaction.
  void Open();
  // Closes open queries, ends the transactions (commit, else rollback, silently), detaches.
  // A failing detach is raised and leaves the connection attached unless it was lost.
  void Close();
  bool Connected() const { return handle_ != 0; }

  TFbClient& Client() const { return client_; }
  isc_db_handle* Handle() { return &handle_; }
  // Raises the client's failure; when it says the attachment is gone, everything on this
  // connection is closed first, so the next query open attaches again.
  [[noreturn]] void Fail(const ISC_STATUS* status);

 private:
  friend class TIBTransaction;
  friend class TIBQuery;
  int ReadDialect(ISC_STATUS* status);
  void Release();  // closes queries, ends transactions and frees statements, silently
  void DropConnection();

  TFbClient& client_;
  isc_db_handle handle_ = 0;
  std::string databaseName_;
  int designDialect_ = 3;
  int dialect_ = 3;
  TIBTransaction* defaultTransaction_ = nullptr;
  std::vector<TIBTransaction*> transactions_;
  std::vector<TIBQuery*> queries_;
};
