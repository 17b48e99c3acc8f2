/*
 * Loads a Firebird client library at run time, binds its entry points to function pointers and
 * reads the status vectors its calls fill. Load keeps one TFbClient per requested name in a
 * registry behind a mutex; on a miss, Open loads the library and resolves the symbols. ErrorText
 * and IsLostConnection walk the vector of a failed call, one for the message, the other to tell
 * whether the attachment is gone.
 */
#include "fbclient.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

#include "ibexceptions.h"

namespace {

const char* const kMissingLibrary =
    "Biblioteca gds32.dll não encontrada. Por favor instale InterBase para usar esta "
    "funcionalidade";
const char* const kFallbackLibrary = "libfbclient.so";

// Codes after which the attachment cannot be used any more.
constexpr ISC_STATUS kLostCodes[] = {
    isc_network_error, isc_lost_db_connection, isc_conn_lost,    isc_shutdown,
    isc_att_shutdown,  isc_net_read_err,       isc_net_write_err,
};

template <typename Fn>
bool Resolve(void* handle, const char* name, Fn& into) {
  into = reinterpret_cast<Fn>(dlsym(handle, name));
  return into != nullptr;
}

}  // namespace

struct TFbClientRegistry {
  std::mutex Lock;
  std::map<std::string, std::unique_ptr<TFbClient>> Loaded;

  static std::unique_ptr<TFbClient> Open(const std::string& name) {
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Only the default name has a second choice; a library named otherwise loads or fails as it
    // is.
    if (!handle && name == kClientLibrary) handle = dlopen(kFallbackLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    std::unique_ptr<TFbClient> c(new TFbClient);
    c->handle_ = handle;
    const bool all = Resolve(handle, "isc_attach_database", c->attach_database) &&
                     Resolve(handle, "isc_detach_database", c->detach_database) &&
                     Resolve(handle, "isc_database_info", c->database_info) &&
                     Resolve(handle, "isc_start_multiple", c->start_multiple) &&
                     Resolve(handle, "isc_commit_transaction", c->commit_transaction) &&
                     Resolve(handle, "isc_rollback_transaction", c->rollback_transaction) &&
                     Resolve(handle, "isc_dsql_allocate_statement", c->dsql_allocate_statement) &&
                     Resolve(handle, "isc_dsql_prepare", c->dsql_prepare) &&
                     Resolve(handle, "isc_dsql_describe", c->dsql_describe) &&
                     Resolve(handle, "isc_dsql_execute", c->dsql_execute) &&
                     Resolve(handle, "isc_dsql_execute_immediate", c->dsql_execute_immediate) &&
                     Resolve(handle, "isc_dsql_fetch", c->dsql_fetch) &&
                     Resolve(handle, "isc_dsql_free_statement", c->dsql_free_statement) &&
                     Resolve(handle, "fb_interpret", c->interpret);
    // A library without these entry points is no client we can use; it stays loaded like
    // any other, since unloading an engine that may have started threads is not safe.
    if (!all) return nullptr;
    return c;
  }
};

TFbClient& TFbClient::Load(const std::string& libraryName) {
  static TFbClientRegistry* registry = new TFbClientRegistry;  // never destroyed: kept to the end
  // Held during the load as well, so two threads asking for the same name cannot both load it.
  std::lock_guard<std::mutex> guard(registry->Lock);
  auto found = registry->Loaded.find(libraryName);
  if (found != registry->Loaded.end()) return *found->second;
  std::unique_ptr<TFbClient> client = TFbClientRegistry::Open(libraryName);
  // A failure is not stored, so the next call with this name tries again.
  if (!client) throw EIBClientError(kMissingLibrary);
  return *registry->Loaded.emplace(libraryName, std::move(client)).first->second;
}

std::string TFbClient::ErrorText(const ISC_STATUS* status) const {
  std::string text;
  char line[1024];
  const ISC_STATUS* cursor = status;
  bool first = true;
  // Each call writes one message and moves cursor past it; zero means the vector is used up.
  while (interpret(line, sizeof line, &cursor) > 0) {
    if (!first) text += "\r\n";
    text += line;
    first = false;
  }
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

bool TFbClient::IsLostConnection(const ISC_STATUS* status) {
  for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
    const ISC_STATUS kind = *p++;
    if (kind == isc_arg_gds) {
      for (ISC_STATUS code : kLostCodes)
        if (*p == code) return true;
    }
    // The tag is already consumed. A counted string takes two more slots, length and pointer, and
    // the other arguments one: {gds, code, cstring, 5, pointer, end} is walked in steps of 2 and
    // 3. A wrong step would read an argument as a tag.
    p += kind == isc_arg_cstring ? 2 : 1;
  }
  return false;
}
