#include "charsets.h"

#include <iconv.h>

#include <algorithm>
#include <iterator>

namespace {

using F = TTextForm;

// Ids as RDB$CHARACTER_SETS of Firebird 3 holds them. A character set is decoded only where
// the C library's table agrees with the engine's on every byte that both define, so equal
// texts compare equal across character sets as they do in the engine; the others are refused:
// ISO8859_7, ISO8859_8, KOI8U, BIG_5, EUCJ_0208 and CP943C map some bytes to other characters,
// and the C library composes WIN1255 and WIN1258 combining marks the engine keeps apart.
constexpr TCharSetInfo kCharSets[] = {
    {0, "NONE", F::Raw, nullptr},
    {1, "OCTETS", F::Octets, nullptr},
    {2, "ASCII", F::Utf8, "ASCII"},
    {3, "UNICODE_FSS", F::Utf8, "UTF-8"},
    {4, "UTF8", F::Utf8, "UTF-8"},
    {5, "SJIS_0208", F::Utf8, "SJIS"},
    {6, "EUCJ_0208", F::Unknown, nullptr},
    {9, "DOS737", F::Utf8, "CP737"},
    {10, "DOS437", F::Utf8, "CP437"},
    {11, "DOS850", F::Utf8, "CP850"},
    {12, "DOS865", F::Utf8, "CP865"},
    {13, "DOS860", F::Utf8, "CP860"},
    {14, "DOS863", F::Utf8, "CP863"},
    {15, "DOS775", F::Utf8, "CP775"},
    {16, "DOS858", F::Utf8, "CP858"},
    {17, "DOS862", F::Utf8, "CP862"},
    {18, "DOS864", F::Utf8, "CP864"},
    {19, "NEXT", F::Unknown, nullptr},
    {21, "ISO8859_1", F::Utf8, "ISO-8859-1"},
    {22, "ISO8859_2", F::Utf8, "ISO-8859-2"},
    {23, "ISO8859_3", F::Utf8, "ISO-8859-3"},
    {34, "ISO8859_4", F::Utf8, "ISO-8859-4"},
    {35, "ISO8859_5", F::Utf8, "ISO-8859-5"},
    {36, "ISO8859_6", F::Utf8, "ISO-8859-6"},
    {37, "ISO8859_7", F::Unknown, nullptr},
    {38, "ISO8859_8", F::Unknown, nullptr},
    {39, "ISO8859_9", F::Utf8, "ISO-8859-9"},
    {40, "ISO8859_13", F::Utf8, "ISO-8859-13"},
    {44, "KSC_5601", F::Utf8, "CP949"},
    {45, "DOS852", F::Utf8, "CP852"},
    {46, "DOS857", F::Utf8, "CP857"},
    {47, "DOS861", F::Utf8, "CP861"},
    {48, "DOS866", F::Utf8, "CP866"},
    {49, "DOS869", F::Utf8, "CP869"},
    {50, "CYRL", F::Unknown, nullptr},
    {51, "WIN1250", F::Utf8, "CP1250"},
    {52, "WIN1251", F::Utf8, "CP1251"},
    {53, "WIN1252", F::Utf8, "CP1252"},
    {54, "WIN1253", F::Utf8, "CP1253"},
    {55, "WIN1254", F::Utf8, "CP1254"},
    {56, "BIG_5", F::Unknown, nullptr},
    {57, "GB_2312", F::Utf8, "EUC-CN"},
    {58, "WIN1255", F::Unknown, nullptr},
    {59, "WIN1256", F::Utf8, "CP1256"},
    {60, "WIN1257", F::Utf8, "CP1257"},
    {63, "KOI8R", F::Utf8, "KOI8-R"},
    {64, "KOI8U", F::Unknown, nullptr},
    {65, "WIN1258", F::Unknown, nullptr},
    {66, "TIS620", F::Utf8, "TIS-620"},
    {67, "GBK", F::Utf8, "GBK"},
    {68, "CP943C", F::Unknown, nullptr},
    {69, "GB18030", F::Utf8, "GB18030"},
};

iconv_t Handle(void* cd) { return static_cast<iconv_t>(cd); }
const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

}  // namespace

const TCharSetInfo* FindCharSet(int id) {
  auto it = std::find_if(std::begin(kCharSets), std::end(kCharSets),
                         [id](const TCharSetInfo& c) { return c.Id == id; });
  return it != std::end(kCharSets) ? &*it : nullptr;
}

TTextDecoder::TTextDecoder(const char* encoding) : cd_(iconv_open("UTF-8", encoding)) {}

TTextDecoder::~TTextDecoder() {
  if (Valid()) iconv_close(Handle(cd_));
}

TTextDecoder::TTextDecoder(TTextDecoder&& other) noexcept : cd_(other.cd_) { other.cd_ = kNone; }

TTextDecoder& TTextDecoder::operator=(TTextDecoder&& other) noexcept {
  if (this != &other) {
    if (Valid()) iconv_close(Handle(cd_));
    cd_ = other.cd_;
    other.cd_ = kNone;
  }
  return *this;
}

bool TTextDecoder::Valid() const { return Handle(cd_) != kNone; }

bool TTextDecoder::Decode(std::string_view bytes, std::string& out) {
  if (!Valid()) return false;
  iconv(Handle(cd_), nullptr, nullptr, nullptr, nullptr);  // initial shift state
  // No supported encoding takes more than 4 UTF-8 bytes for one of its bytes.
  out.resize(bytes.size() * 4 + 4);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  if (iconv(Handle(cd_), &in, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1) ||
      iconv(Handle(cd_), nullptr, nullptr, &to, &toLeft) == static_cast<std::size_t>(-1)) {
    out.clear();
    return false;
  }
  out.resize(out.size() - toLeft);
  return true;
}
