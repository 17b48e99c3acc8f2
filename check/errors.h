#pragma once
#include <stdexcept>
#include <string>

// Root of the failures this program raises. It remembers where it was raised, so the
// start-up error box can name the module and the offset of the raise site.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message);
  virtual const char* ClassName() const { return "Exception"; }
  // Raises a failure of the same class with another message.
  [[noreturn]] virtual void Rethrow(const std::string& message) const { throw Exception(message); }
  const void* RaiseAddress() const { return raiseAddress_; }

 private:
  const void* raiseAddress_;
};

#define ORPHAN_EXCEPTION_CLASS(Name, Base)                     \
  class Name : public Base {                                   \
   public:                                                     \
    using Base::Base;                                          \
    const char* ClassName() const override { return #Name; }   \
    [[noreturn]] void Rethrow(const std::string& message) const override { \
      throw Name(message);                                     \
    }                                                          \
  }

// Failures of the data-access layer (key sets, queries, the connection).
ORPHAN_EXCEPTION_CLASS(EDatabaseError, Exception);
