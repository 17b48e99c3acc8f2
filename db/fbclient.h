#pragma once
#include <ibase.h>

#include <string>

inline constexpr const char* kClientLibrary = "libfbclient.so.2";

// The Firebird client library, opened at run time and kept open until the process ends.
// Only the entry points this program calls are resolved.
class TFbClient {
 public:
  // Opens the library of that name once per process. The default name falls back to
  // "libfbclient.so" (the development symlink). Raises EIBClientError when it cannot.
  static TFbClient& Load(const std::string& libraryName = kClientLibrary);

  // The client's message texts for a failure status, one per line joined with CR LF,
  // one final full stop removed.
  std::string ErrorText(const ISC_STATUS* status) const;
  // True when the status says the attachment is gone (network failure, shutdown, killed).
  static bool IsLostConnection(const ISC_STATUS* status);

  decltype(&::isc_attach_database) attach_database = nullptr;
  decltype(&::isc_detach_database) detach_database = nullptr;
  decltype(&::isc_database_info) database_info = nullptr;
  decltype(&::isc_start_multiple) start_multiple = nullptr;
  decltype(&::isc_commit_transaction) commit_transaction = nullptr;
  decltype(&::isc_rollback_transaction) rollback_transaction = nullptr;
  decltype(&::isc_dsql_allocate_statement) dsql_allocate_statement = nullptr;
  decltype(&::isc_dsql_prepare) dsql_prepare = nullptr;
  decltype(&::isc_dsql_describe) dsql_describe = nullptr;
  decltype(&::isc_dsql_execute) dsql_execute = nullptr;
  decltype(&::isc_dsql_execute_immediate) dsql_execute_immediate = nullptr;
  decltype(&::isc_dsql_fetch) dsql_fetch = nullptr;
  decltype(&::isc_dsql_free_statement) dsql_free_statement = nullptr;
  decltype(&::fb_interpret) interpret = nullptr;

  TFbClient(const TFbClient&) = delete;
  TFbClient& operator=(const TFbClient&) = delete;

 private:
  TFbClient() = default;
  void* handle_ = nullptr;
  friend struct TFbClientRegistry;
};

// One entry of the transaction start block that isc_start_multiple reads.
struct TFbTeb {
  isc_db_handle* Database;
  int TpbLength;
  const char* Tpb;
};
