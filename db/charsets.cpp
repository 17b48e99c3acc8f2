#include "charsets.h"

#include <iconv.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using X = TCrossSet;

// Ids as RDB$CHARACTER_SETS of Firebird 3 holds them. Texts of one set are compared byte for
// byte, whatever the set. Across sets only UTF8, UNICODE_FSS and the single-byte sets whose
// table in the C library is the engine's both ways are compared: every byte the table decodes
// is that character to the engine too, and the engine writes no other character as such a
// byte (a byte the table leaves undefined, which the engine may read as U+0000, makes its
// value refused). The tests ask the engine for each of them. Not so: ISO8859_7, ISO8859_8 and
// KOI8U read some bytes as other characters, WIN1258 and TIS620 write some characters as bytes
// of others or as none, CYRL and NEXT have no table here, and the multi-byte sets' tables are
// not the engine's (SJIS_0208 reads 0x5C as ¥, KSC_5601 two codes as U+FFFD, GB18030 some as
// private use).
constexpr TCharSetInfo kCharSets[] = {
    {{0, "NONE", true, false}, X::None, nullptr},
    {{1, "OCTETS", true, true}, X::None, nullptr},
    {{2, "ASCII", true, false}, X::SingleByte, "ASCII"},
    {{3, "UNICODE_FSS", true, false}, X::Unicode, nullptr},
    {{4, "UTF8", true, false}, X::Unicode, nullptr},
    {{5, "SJIS_0208", false, false}, X::None, nullptr},
    {{6, "EUCJ_0208", true, false}, X::None, nullptr},
    {{9, "DOS737", true, false}, X::SingleByte, "CP737"},
    {{10, "DOS437", true, false}, X::SingleByte, "CP437"},
    {{11, "DOS850", true, false}, X::SingleByte, "CP850"},
    {{12, "DOS865", true, false}, X::SingleByte, "CP865"},
    {{13, "DOS860", true, false}, X::SingleByte, "CP860"},
    {{14, "DOS863", true, false}, X::SingleByte, "CP863"},
    {{15, "DOS775", true, false}, X::SingleByte, "CP775"},
    {{16, "DOS858", true, false}, X::SingleByte, "CP858"},
    {{17, "DOS862", true, false}, X::SingleByte, "CP862"},
    {{18, "DOS864", false, false}, X::SingleByte, "CP864"},
    {{19, "NEXT", true, false}, X::None, nullptr},
    {{21, "ISO8859_1", true, false}, X::SingleByte, "ISO-8859-1"},
    {{22, "ISO8859_2", true, false}, X::SingleByte, "ISO-8859-2"},
    {{23, "ISO8859_3", true, false}, X::SingleByte, "ISO-8859-3"},
    {{34, "ISO8859_4", true, false}, X::SingleByte, "ISO-8859-4"},
    {{35, "ISO8859_5", true, false}, X::SingleByte, "ISO-8859-5"},
    {{36, "ISO8859_6", true, false}, X::SingleByte, "ISO-8859-6"},
    {{37, "ISO8859_7", true, false}, X::None, nullptr},
    {{38, "ISO8859_8", true, false}, X::None, nullptr},
    {{39, "ISO8859_9", true, false}, X::SingleByte, "ISO-8859-9"},
    {{40, "ISO8859_13", true, false}, X::SingleByte, "ISO-8859-13"},
    {{44, "KSC_5601", true, false}, X::None, nullptr},
    {{45, "DOS852", true, false}, X::SingleByte, "CP852"},
    {{46, "DOS857", true, false}, X::SingleByte, "CP857"},
    {{47, "DOS861", true, false}, X::SingleByte, "CP861"},
    {{48, "DOS866", true, false}, X::SingleByte, "CP866"},
    {{49, "DOS869", true, false}, X::SingleByte, "CP869"},
    {{50, "CYRL", true, false}, X::None, nullptr},
    {{51, "WIN1250", true, false}, X::SingleByte, "CP1250"},
    {{52, "WIN1251", true, false}, X::SingleByte, "CP1251"},
    {{53, "WIN1252", true, false}, X::SingleByte, "CP1252"},
    {{54, "WIN1253", true, false}, X::SingleByte, "CP1253"},
    {{55, "WIN1254", true, false}, X::SingleByte, "CP1254"},
    {{56, "BIG_5", true, false}, X::None, nullptr},
    {{57, "GB_2312", true, false}, X::None, nullptr},
    {{58, "WIN1255", true, false}, X::SingleByte, "CP1255"},
    {{59, "WIN1256", true, false}, X::SingleByte, "CP1256"},
    {{60, "WIN1257", true, false}, X::SingleByte, "CP1257"},
    {{63, "KOI8R", true, false}, X::SingleByte, "KOI8-R"},
    {{64, "KOI8U", true, false}, X::None, nullptr},
    {{65, "WIN1258", true, false}, X::None, nullptr},
    {{66, "TIS620", true, false}, X::None, nullptr},
    {{67, "GBK", true, false}, X::None, nullptr},
    {{68, "CP943C", true, false}, X::None, nullptr},
    {{69, "GB18030", true, false}, X::None, nullptr},
};

// A SingleByte set both ways: the code point of each byte, and the byte of each code point.
struct TByteTables {
  int Id = -1;
  std::array<std::int32_t, 256> Decode{};
  std::vector<std::pair<std::int32_t, std::uint8_t>> Encode;  // by code point
};

TByteTables Build(const TCharSetInfo& set) {
  TByteTables t;
  t.Id = set.Id;
  t.Decode.fill(-1);
  iconv_t cd = iconv_open("UTF-32LE", set.Iconv);
  if (cd == reinterpret_cast<iconv_t>(-1)) return t;  // no table: nothing decodes
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[8];
    char* inp = &in;
    char* outp = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // The flush: a converter may hold a letter back for a combining mark that could follow.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) ||
        iconv(cd, nullptr, nullptr, &outp, &outLeft) == static_cast<std::size_t>(-1) ||
        sizeof out - outLeft != 4)
      continue;
    t.Decode[b] = static_cast<std::int32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    t.Encode.emplace_back(t.Decode[b], static_cast<std::uint8_t>(b));
  }
  iconv_close(cd);
  std::sort(t.Encode.begin(), t.Encode.end());
  return t;
}

// Built once, on first use, and found by id: look-ups across sets ask for them every row.
const TByteTables& TablesOf(const TCharSetInfo& set) {
  struct TAll {
    std::vector<TByteTables> Tables;
    std::array<const TByteTables*, 256> ById{};
    TByteTables None;
  };
  static const TAll all = [] {
    TAll a;
    for (const TCharSetInfo& s : kCharSets)
      if (s.Cross == X::SingleByte) a.Tables.push_back(Build(s));
    for (const TByteTables& t : a.Tables) a.ById[static_cast<std::size_t>(t.Id)] = &t;
    a.None.Decode.fill(-1);
    return a;
  }();
  const TByteTables* t =
      set.Id >= 0 && set.Id < 256 ? all.ById[static_cast<std::size_t>(set.Id)] : nullptr;
  return t ? *t : all.None;
}

constexpr int kUnicodeFss = 3;

// UNICODE_FSS holds the BMP only: the engine writes a character past it as two surrogates and
// reads four UTF-8 bytes as something else.
std::int32_t MaxCodePoint(const TCharSetInfo& set) {
  return set.Id == kUnicodeFss ? 0xFFFF : 0x10FFFF;
}

// The next code point of UTF-8 text at i, or -1 for bytes that are no well-formed UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
std::int32_t NextUtf8(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int n;
  std::int32_t cp, min;
  if ((b0 & 0xE0) == 0xC0) n = 1, cp = b0 & 0x1F, min = 0x80;
  else if ((b0 & 0xF0) == 0xE0) n = 2, cp = b0 & 0x0F, min = 0x800;
  else if ((b0 & 0xF8) == 0xF0) n = 3, cp = b0 & 0x07, min = 0x10000;
  else return -1;
  if (i + n >= s.size()) return -1;
  for (int k = 1; k <= n; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i += n + 1;
  return cp;
}

void PutUtf8(std::string& out, std::int32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

const TCharSetInfo* FindCharSet(int id) {
  auto it = std::find_if(std::begin(kCharSets), std::end(kCharSets),
                         [id](const TCharSetInfo& c) { return c.Id == id; });
  return it != std::end(kCharSets) ? &*it : nullptr;
}

std::span<const TCharSetInfo> CharSets() { return kCharSets; }

const std::array<std::int32_t, 256>& ByteTable(const TCharSetInfo& set) {
  return TablesOf(set).Decode;
}

bool IsTextOf(const TCharSetInfo& set, std::string_view bytes) {
  if (set.Cross == X::SingleByte) {
    const TByteTables& t = TablesOf(set);
    return std::all_of(bytes.begin(), bytes.end(),
                       [&](char b) { return t.Decode[static_cast<unsigned char>(b)] >= 0; });
  }
  const std::int32_t max = MaxCodePoint(set);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::int32_t cp = NextUtf8(bytes, i);
    if (cp < 0 || cp > max) return false;
  }
  return true;
}

TRecode Recode(const TCharSetInfo& from, const TCharSetInfo& to, std::string_view in,
               std::string& out) {
  out.clear();
  const TByteTables* source = from.Cross == X::SingleByte ? &TablesOf(from) : nullptr;
  const TByteTables* target = to.Cross == X::SingleByte ? &TablesOf(to) : nullptr;
  const std::int32_t sourceMax = MaxCodePoint(from), targetMax = MaxCodePoint(to);
  for (std::size_t i = 0; i < in.size();) {
    std::int32_t cp;
    if (source) {
      cp = source->Decode[static_cast<unsigned char>(in[i++])];
    } else {
      cp = NextUtf8(in, i);
      if (cp > sourceMax) return TRecode::Invalid;
    }
    if (cp < 0) return TRecode::Invalid;
    if (cp > targetMax) return TRecode::Unmapped;
    if (target) {
      auto it = std::lower_bound(target->Encode.begin(), target->Encode.end(),
                                 std::pair<std::int32_t, std::uint8_t>{cp, 0});
      if (it == target->Encode.end() || it->first != cp) return TRecode::Unmapped;
      out += static_cast<char>(it->second);
    } else {
      PutUtf8(out, cp);
    }
  }
  return TRecode::Done;
}
