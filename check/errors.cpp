#include "errors.h"

// Not inlined: the return address is then the raise site (or the derived constructor,
// which lives in the same module).
__attribute__((noinline)) Exception::Exception(const std::string& message)
    : std::runtime_error(message), raiseAddress_(__builtin_return_address(0)) {}
