#pragma once
#include <string>
#include <vector>

#include "fbclient.h"

class TIBDatabase;
class TIBQuery;

// The start's parameter buffer: version 3, then one flag a line in the lines' order, nothing
// more. Raises EIBClientError for an unknown line.
std::string TransactionParameterBuffer(const std::vector<std::string>& params);

// The one transaction over one connection. It starts when a query opens and ends by commit
// (rollback when the commit fails, nothing reported) when the connection closes or it is
// destroyed.
class TIBTransaction {
 public:
  TIBTransaction() = default;
  ~TIBTransaction();
  TIBTransaction(const TIBTransaction&) = delete;
  TIBTransaction& operator=(const TIBTransaction&) = delete;

  std::vector<std::string> Params;  // e.g. "read_committed", "rec_version", "nowait", "read"
  void SetDefaultDatabase(TIBDatabase* database);
  TIBDatabase* DefaultDatabase() const { return database_; }
  bool Active() const { return handle_ != 0; }
  void StartTransaction();

  isc_tr_handle* Handle() { return &handle_; }

 private:
  friend class TIBDatabase;
  friend class TIBQuery;
  // Frees the statements prepared in it, commits, rolls back when that fails; inactive after.
  void End();
  void Forget(TIBQuery* query);

  TIBDatabase* database_ = nullptr;
  isc_tr_handle handle_ = 0;
  std::vector<TIBQuery*> prepared_;  // queries holding a statement prepared in it
};
