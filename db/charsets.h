#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "keyvalues.h"

// How texts of a character set may be compared with texts of another one. Within one
// character set, under its default collation, the engine compares the stored bytes; across
// two sets it transliterates one side, which this program follows only where its tables are
// provably the engine's.
enum class TCrossSet : std::uint8_t {
  None,        // compared with its own character set only
  Unicode,     // UTF8, UNICODE_FSS: UTF-8 bytes
  SingleByte,  // one byte a character; decoded and encoded through ByteTable
};

// A Firebird character set as this program holds and writes its texts.
struct TCharSetInfo : TTextCharSet {
  TCrossSet Cross;
  const char* Iconv;  // the C library's name of a SingleByte set, whose table it gives
};

// The character set of that id; nullptr for one this program does not know.
const TCharSetInfo* FindCharSet(int id);
// Every character set this program knows, by id.
std::span<const TCharSetInfo> CharSets();

// A SingleByte set's code point for each byte; -1 where the set has none.
const std::array<std::int32_t, 256>& ByteTable(const TCharSetInfo& set);

// Whether the bytes are text of a set that compares across sets, every character defined.
bool IsTextOf(const TCharSetInfo& set, std::string_view bytes);

enum class TRecode : std::uint8_t {
  Done,
  Invalid,   // the bytes are no text of the source set
  Unmapped,  // a character the target set cannot hold
};

// The bytes `to` stores the same characters in as `in` holds in `from`; both must compare
// across sets (Cross not None).
TRecode Recode(const TCharSetInfo& from, const TCharSetInfo& to, std::string_view in,
               std::string& out);
