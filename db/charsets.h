#pragma once
#include <string_view>

#include "rowsource.h"

// A Firebird character set as this program reads its texts.
struct TCharSetInfo {
  int Id;
  const char* Name;
  TTextForm Form;     // Unknown: values are never read
  const char* Iconv;  // the C library's name of the encoding, for Utf8 forms
};

// The character set of that id; nullptr for one this program does not know.
const TCharSetInfo* FindCharSet(int id);

// One converter from a character set to UTF-8, open for as long as the object lives.
class TTextDecoder {
 public:
  TTextDecoder() = default;
  // Not Valid() when the C library has no converter of that name.
  explicit TTextDecoder(const char* encoding);
  ~TTextDecoder();
  TTextDecoder(TTextDecoder&& other) noexcept;
  TTextDecoder& operator=(TTextDecoder&& other) noexcept;
  TTextDecoder(const TTextDecoder&) = delete;
  TTextDecoder& operator=(const TTextDecoder&) = delete;

  bool Valid() const;
  // The UTF-8 form of bytes into out; false when they are no valid text of the encoding.
  bool Decode(std::string_view bytes, std::string& out);

 private:
  void* cd_ = reinterpret_cast<void*>(-1);
};
