/*
 * Manages one Firebird attachment: Open packs the parameter lines into a buffer, attaches and
 * settles the SQL dialect, while Close, DropConnection and the destructor take the attachment
 * down. All three run Release before detaching, so that statements and transactions end while
 * their attachment still exists. A nonzero handle_ is the sole mark of being connected. Queries
 * and transactions enter themselves in the two lists used here, which hold plain pointers and own
 * nothing.
 */
#include "ibdatabase.h"

#include <algorithm>
#include <cstdlib>

#include "ibexceptions.h"
#include "ibquery.h"
#include "ibtransaction.h"

namespace {

std::string Lower(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

template <typename T>
void Remove(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Appends code, length and value: "sysdba" becomes the code, the byte 6 and its six letters. The
// size check comes before the first append, so a refused value leaves the buffer as it was.
void AddItem(std::string& dpb, char code, const std::string& value, const char* tooLong) {
  // One length byte carries the value's size.
  if (value.size() > 255) throw EIBClientError(tooLong);
  dpb += code;
  dpb += static_cast<char>(value.size());
  dpb += value;
}

}  // namespace

TConnectionSettings TConnectionSettings::FromEnvironment() {
  TConnectionSettings s;
  // An empty ISC_USER counts as unset, so the default user name stays.
  if (const char* user = std::getenv("ISC_USER"); user && *user) s.UserName = user;
  if (const char* password = std::getenv("ISC_PASSWORD")) s.Password = password;
  return s;
}

std::vector<std::string> TConnectionSettings::Params() const {
  return {"user_name=" + UserName, "password=" + Password};
}

TIBDatabase::TIBDatabase(const std::string& clientLibrary)
    : client_(TFbClient::Load(clientLibrary)) {}

TIBDatabase::~TIBDatabase() {
  if (Connected()) {
    Release();
    ISC_STATUS_ARRAY status;
    client_.detach_database(status, &handle_);  // at the end a failing detach is ignored
    handle_ = 0;
  }
  // Queries and transactions may outlive the connection; with this pointer cleared, their own
  // teardown no longer reaches into it.
  for (TIBQuery* q : queries_) q->database_ = nullptr;
  for (TIBTransaction* t : transactions_) t->database_ = nullptr;
}

void TIBDatabase::SetDatabaseName(const std::string& name) {
  if (name == databaseName_) return;
  if (Connected()) throw EIBClientError("Database name não pode mudar com a conexão aberta");
  databaseName_ = name;
}

void TIBDatabase::SetSQLDialect(int dialect) {
  if (dialect < 1 || dialect > 3) throw EIBClientError("SQLDialect inválido");
  // Two values are kept because Open may lower only dialect_: with 3 asked for and a dialect 1
  // database, designDialect_ stays 3 and dialect_ becomes 1.
  designDialect_ = dialect;
  dialect_ = dialect;
}

void TIBDatabase::SetDefaultTransaction(TIBTransaction* transaction) {
  defaultTransaction_ = transaction;
  // Only a transaction without a database is tied to this one; one that has a database keeps it.
  if (transaction && !transaction->DefaultDatabase()) transaction->SetDefaultDatabase(this);
}

std::string DatabaseParameterBuffer(const std::vector<std::string>& params) {
  std::string user, password;
  for (const std::string& line : params) {
    // Only the first '=' splits, so "password=a=b" gives the value "a=b". Without any '=' the
    // whole line is the key and the value is empty. When a key is repeated, the last line wins.
    const std::size_t eq = line.find('=');
    const std::string key = Lower(line.substr(0, eq));
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    if (key == "user_name")
      user = value;
    else if (key == "password")
      password = value;
    else
      throw EIBClientError("Parâmetro de conexão desconhecido: " + key);
  }
  // Exactly the two items, the password even when empty.
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  AddItem(dpb, isc_dpb_user_name, user, "Nome de usuário com mais de 255 bytes");
  AddItem(dpb, isc_dpb_password, password, "Senha com mais de 255 bytes");
  return dpb;
}

void TIBDatabase::Open() {
  if (Connected()) return;
  if (databaseName_.empty()) throw EIBClientError("Database name não definido");
  const std::string dpb = DatabaseParameterBuffer(Params);
  ISC_STATUS_ARRAY status;
  isc_db_handle handle = 0;
  if (client_.attach_database(status, 0, databaseName_.c_str(), &handle,
                              static_cast<short>(dpb.size()), dpb.data()))
    throw EIBError(client_.ErrorText(status));
  // Must be set before ReadDialect, which queries the attachment through handle_.
  handle_ = handle;
  const int databaseDialect = ReadDialect(status);
  if (databaseDialect < 0) {
    const std::string text = client_.ErrorText(status);
    ISC_STATUS_ARRAY ignored;
    client_.detach_database(ignored, &handle_);
    handle_ = 0;
    throw EIBError(text);
  }
  // Each attachment starts from the dialect asked for, so an older database met before
  // does not lower it for the next one.
  dialect_ = std::min(designDialect_, databaseDialect);
}

// Returns -1 on failure and leaves the reason in status for Open to report. For an answer of item
// code, 1, 0, 3 the length is 1 | (0 << 8) = 1 and the result is dialect 3.
int TIBDatabase::ReadDialect(ISC_STATUS* status) {
  const char items[] = {isc_info_db_sql_dialect, isc_info_end};
  char answer[64] = {};
  if (client_.database_info(status, &handle_, sizeof items, items, sizeof answer, answer))
    return -1;
  // Clusters: item code, two-byte little-endian length, value. An older database that
  // does not know the item answers without it and counts as dialect 1.
  for (std::size_t p = 0; p + 3 <= sizeof answer && answer[p] != isc_info_end;) {
    const unsigned char code = static_cast<unsigned char>(answer[p]);
    const int length = static_cast<unsigned char>(answer[p + 1]) |
                       (static_cast<unsigned char>(answer[p + 2]) << 8);
    if (code == isc_info_db_sql_dialect && length >= 1 && p + 3 + length <= sizeof answer)
      return static_cast<unsigned char>(answer[p + 3]);
    if (code == isc_info_truncated || code == isc_info_error) break;
    p += 3 + static_cast<std::size_t>(length);
  }
  return 1;
}

// Cursors close first, then End finishes each active transaction and frees the statements prepared
// in it. The last loop frees statements that End did not reach, such as those whose transaction
// belongs to another connection.
void TIBDatabase::Release() {
  for (TIBQuery* q : queries_) q->DropCursor();
  for (TIBTransaction* t : transactions_) t->End();
  for (TIBQuery* q : queries_) q->FreeStatement();
}

void TIBDatabase::Close() {
  if (!Connected()) return;
  Release();
  ISC_STATUS_ARRAY status;
  if (client_.detach_database(status, &handle_)) {
    const bool lost = TFbClient::IsLostConnection(status);
    const std::string text = client_.ErrorText(status);
    // After any other failure handle_ stays set and Close can be called again, although Release
    // has already ended the queries and transactions.
    if (lost) handle_ = 0;
    throw EIBError(text);
  }
  handle_ = 0;
}

void TIBDatabase::DropConnection() {
  if (!Connected()) return;
  Release();
  ISC_STATUS_ARRAY ignored;
  client_.detach_database(ignored, &handle_);
  // Cleared whatever the detach returned, so that Connected() turns false and the next Open
  // attaches afresh.
  handle_ = 0;
}

void TIBDatabase::Fail(const ISC_STATUS* status) {
  const std::string text = client_.ErrorText(status);
  if (TFbClient::IsLostConnection(status)) DropConnection();
  throw EIBError(text);
}
