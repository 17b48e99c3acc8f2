/*
 * Runs one Firebird transaction on one connection: named options are turned into a parameter
 * buffer, StartTransaction sends it, and End commits or else rolls back. A nonzero handle_ means
 * active. Queries add themselves to prepared_ when they prepare a statement, and End frees those
 * statements before it commits, so a query opened later prepares again.
 */
#include "ibtransaction.h"

#include <algorithm>

#include "ibdatabase.h"
#include "ibexceptions.h"
#include "ibquery.h"

namespace {

struct TTpbFlag {
  const char* Name;
  char Code;
};

constexpr TTpbFlag kTpbFlags[] = {
    {"consistency", isc_tpb_consistency},   {"concurrency", isc_tpb_concurrency},
    {"read_committed", isc_tpb_read_committed}, {"rec_version", isc_tpb_rec_version},
    {"no_rec_version", isc_tpb_no_rec_version}, {"wait", isc_tpb_wait},
    {"nowait", isc_tpb_nowait},             {"read", isc_tpb_read},
    {"write", isc_tpb_write},
};

}  // namespace

TIBTransaction::~TIBTransaction() {
  End();
  // End returns early when inactive, so statements still listed are freed here, which also clears
  // their preparedIn_ pointer to this object.
  for (TIBQuery* q : std::vector<TIBQuery*>(prepared_)) q->FreeStatement();
  if (database_) {
    auto& list = database_->transactions_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (database_->defaultTransaction_ == this) database_->defaultTransaction_ = nullptr;
  }
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* database) {
  if (database == database_) return;
  // Has to run before database_ changes, because the commit goes through the old connection's
  // client.
  End();
  if (database_) {
    auto& list = database_->transactions_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  database_ = database;
  if (database_) database_->transactions_.push_back(this);
}

// The version byte comes first, then one code per line in the given order: three options give 4
// bytes. Names must match exactly, including case.
std::string TransactionParameterBuffer(const std::vector<std::string>& params) {
  std::string tpb(1, static_cast<char>(isc_tpb_version3));
  for (const std::string& line : params) {
    auto flag = std::find_if(std::begin(kTpbFlags), std::end(kTpbFlags),
                             [&](const TTpbFlag& f) { return line == f.Name; });
    if (flag == std::end(kTpbFlags))
      throw EIBClientError("Parâmetro de transação desconhecido: " + line);
    tpb += flag->Code;
  }
  return tpb;
}

void TIBTransaction::StartTransaction() {
  if (Active()) return;
  if (!database_) throw EIBClientError("Transaction sem Database");
  if (!database_->Connected()) throw EIBClientError("Database não conectado");
  const std::string tpb = TransactionParameterBuffer(Params);
  TFbTeb teb{database_->Handle(), static_cast<int>(tpb.size()), tpb.data()};
  ISC_STATUS_ARRAY status;
  isc_tr_handle handle = 0;
  if (database_->Client().start_multiple(status, &handle, 1, &teb)) database_->Fail(status);
  // Fail does not return, so handle_ is set only after a successful start.
  handle_ = handle;
}

void TIBTransaction::End() {
  if (!Active()) return;
  if (!database_) {  // cannot happen: a connection ends its transactions before it goes
    handle_ = 0;
    return;
  }
  // Loops over a copy because FreeStatement calls Forget, which erases from prepared_.
  for (TIBQuery* q : std::vector<TIBQuery*>(prepared_)) q->FreeStatement();
  TFbClient& client = database_->Client();
  ISC_STATUS_ARRAY status;
  // The rollback is tried only when the commit reports a failure.
  if (client.commit_transaction(status, &handle_) &&
      client.rollback_transaction(status, &handle_)) {
    // Neither worked (the connection is gone, most likely); the client keeps nothing we
    // could end later, so the transaction counts as ended.
  }
  handle_ = 0;
}

void TIBTransaction::Forget(TIBQuery* query) {
  prepared_.erase(std::remove(prepared_.begin(), prepared_.end(), query), prepared_.end());
}
