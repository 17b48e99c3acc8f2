/*
 * Keeps the rows of a select in memory, one array per column, and answers whether a row with given
 * key values exists. Open asks the provider to fill the set: the provider opens its source,
 * LoadRows copies every row, the source is closed, and the current index is built before the set
 * stands on its first row. Row numbers are fetch order; an index is at most a permutation over
 * them, so cursor moves and indexed look-ups go through RowAt. Locate leaves the cursor alone and
 * keeps its own finger between calls. Close drops rows and index but keeps the index definitions
 * for the next open.
 */
#include "keyset.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <numeric>

#include "errors.h"

namespace {

// Folds just the letters a to z, so "Codigo" equals "CODIGO", while bytes outside ASCII must match
// exactly.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 'a' - 'A';
    if (y >= 'a' && y <= 'z') y -= 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

bool IsIntegerType(TFieldType t) {
  return t == TFieldType::SmallInt || t == TFieldType::Integer || t == TFieldType::BigInt;
}

// The failures of a look-up, kept out of its hot path.
[[noreturn]] [[gnu::noinline, gnu::cold]] void FailTypes(const std::string& set,
                                                         const std::string& column,
                                                         const std::string& type,
                                                         const char* valueType) {
  throw EDatabaseError(set + ": Campo '" + column + "' de tipo " + type +
                       " não comparável com o valor procurado, de tipo " + valueType);
}

[[noreturn]] [[gnu::noinline, gnu::cold]] void FailCharSets(const std::string& set,
                                                            const std::string& column,
                                                            const char* charSet,
                                                            const char* valueCharSet) {
  throw EDatabaseError(set + ": Campo '" + column + "' com character set " + charSet +
                       " não comparável com o valor procurado, de character set " +
                       valueCharSet);
}

[[noreturn]] [[gnu::noinline, gnu::cold]] void FailInvalid(const std::string& set,
                                                           const std::string& column,
                                                           const char* what,
                                                           const char* charSet) {
  throw EDatabaseError(set + ": Campo '" + column + "' " + what + charSet);
}

// A text column this key set cannot compare as the engine does fails the fill, before any row.
void CheckTextColumn(const std::string& set, const TFieldDesc& f) {
  if (f.Type != TFieldType::Char && f.Type != TFieldType::VarChar) return;
  // FindCharSet gave nullptr for this id, so neither the pad character nor the rules for comparing
  // its texts are known here.
  if (!f.CharSet)
    throw EDatabaseError(set + ": Campo '" + f.Name + "' com character set " + f.CharSetName +
                         " não suportado");
  // Look-ups compare bytes, which is equality under a set's default collation; another collation
  // may hold different bytes equal, for instance when it ignores case.
  if (f.Collation != 0)
    throw EDatabaseError(set + ": Campo '" + f.Name + "' com collation " + f.CollationName +
                         " não suportado");
}

// Compares instead of subtracting, because a difference such as INT32_MIN - 1 would overflow.
template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

TClientDataSet::TClientDataSet(std::string name) : name_(std::move(name)) {}
TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::Open() {
  if (active_) return;
  if (!provider_) throw EDatabaseError(name_ + ": Provedor '" + ProviderName + "' não encontrado");
  provider_->Fill(*this);
}

// Expects an open source and reads it to its end without closing it. A failure of the source
// halfway leaves partly filled columns, which the provider's Abandon clears.
void TClientDataSet::LoadRows(IRowSource& source) {
  Clear();
  const std::vector<TFieldDesc>& fields = source.Fields();
  for (const TFieldDesc& f : fields)
    if (f.Type == TFieldType::Unsupported)
      throw EDatabaseError(name_ + ": Campo '" + f.Name + "' de tipo " + f.TypeName +
                           " não suportado");
  for (const TFieldDesc& f : fields) CheckTextColumn(name_, f);
  columns_.resize(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    columns_[i].Name = fields[i].Name;
    columns_[i].Type = fields[i].Type;
    columns_[i].Integer = IsIntegerType(fields[i].Type);
    columns_[i].TypeName = fields[i].TypeName;
    columns_[i].CharSet = fields[i].CharSet;
  }

  std::size_t rows = 0;
  while (source.Next()) {
    // RecNo returns position + 1 as an int and the permutation holds 32-bit row numbers, so the
    // row count must stay within INT_MAX.
    if (rows == static_cast<std::size_t>(INT_MAX)) {
      Clear();
      throw EDatabaseError(name_ + ": mais de " + std::to_string(INT_MAX) + " linhas");
    }
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      Column& c = columns_[i];
      const int col = static_cast<int>(i);
      const bool null = source.IsNull(col);
      // The flags exist from a column's first NULL on. When that comes in the fourth row, rows is
      // 3: three zeros are filled in, then the 1 is appended. From there each row appends a flag,
      // which keeps flag and row numbers equal.
      if (null && c.Null.size() < rows) c.Null.assign(rows, 0);  // first NULL of the column
      if (null || !c.Null.empty()) c.Null.push_back(null ? 1 : 0);
      switch (c.Type) {
        case TFieldType::SmallInt:
        case TFieldType::Integer:
          // SMALLINT shares the 32-bit array. A NULL still stores a 0, so that a row number
          // indexes the array directly; the null flag tells it from a real 0.
          c.I32.push_back(null ? 0 : static_cast<std::int32_t>(source.AsInteger(col)));
          break;
        case TFieldType::BigInt:
          c.I64.push_back(null ? 0 : source.AsInteger(col));
          break;
        default:
          // Texts lie end to end and each row records where its own stops. "AB", NULL, "C" give
          // the bytes "ABC" and the ends 2, 2, 3, so a NULL takes no bytes but still has its
          // entry.
          if (!null) c.Bytes += source.AsText(col);
          c.Ends.push_back(c.Bytes.size());
          break;
      }
    }
    ++rows;
  }
  // Growing by push_back leaves spare capacity, which is given back because the rows do not change
  // after the fill.
  for (Column& c : columns_) {
    c.I32.shrink_to_fit();
    c.I64.shrink_to_fit();
    c.Bytes.shrink_to_fit();
    c.Ends.shrink_to_fit();
    c.Null.shrink_to_fit();
  }
  // Set last: until here the count is the 0 that Clear left.
  rowCount_ = rows;
}

// Leaves active_, indexName_ and the index definitions as they are. LoadRows starts with this
// call, and Fill needs the surviving name afterwards to build the index over the new rows.
void TClientDataSet::Clear() {
  columns_.clear();
  rowCount_ = 0;
  indexColumns_.clear();
  order_.clear();
  order_.shrink_to_fit();
  position_ = 0;
  eof_ = true;
  // The remembered look-up columns are positions in columns_, so they must go with it; the next
  // fill may bring other columns under the same names.
  locateFields_.clear();
  locateColumns_.clear();
  finger_ = 0;
}

void TClientDataSet::Close() {
  const bool wasActive = active_;
  active_ = false;
  Clear();
  // The index goes with the rows it was built on; the next open builds none until one is
  // made current again, which every scan does right after its open.
  indexName_.clear();
  if (wasActive && provider_) provider_->Reset();
}

void TClientDataSet::ClearIndexDefs() { indexDefs_.clear(); }

void TClientDataSet::AddIndexDef(const std::string& name, const std::string& fields,
                                 unsigned options) {
  indexDefs_.push_back({name, fields, options});
}

// On a closed set this just checks and remembers the name, and Fill builds the index after
// loading. On an open one the build comes first, so an index naming an unknown column raises while
// the previous index and name are still in place.
void TClientDataSet::SetIndexName(const std::string& name) {
  if (name.empty()) {
    indexName_.clear();
    indexColumns_.clear();
    order_.clear();
    position_ = 0;
    return;
  }
  auto def = std::find_if(indexDefs_.begin(), indexDefs_.end(),
                          [&](const TIndexDef& d) { return SameName(d.Name, name); });
  if (def == indexDefs_.end())
    throw EDatabaseError(name_ + ": Índice '" + name + "' não encontrado");
  if (active_) BuildIndex(*def);
  indexName_ = def->Name;
}

void TClientDataSet::BuildIndex(const TIndexDef& def) {
  // Parsed into a local before anything is cleared, since an unknown column raises here.
  std::vector<int> columns = ParseFields(def.Fields);
  indexColumns_.clear();
  order_.clear();
  indexColumns_ = std::move(columns);
  position_ = 0;
  finger_ = 0;

  // A select with "order by" on the same columns usually delivers the rows in index order
  // already; then the stored order serves and no permutation is held.
  bool sorted = true;
  // Checks neighbours and stops at the first pair out of order. For a unique index an equal pair
  // counts as out of order too, and the check after the sort then reports it.
  for (std::size_t i = 1; i < rowCount_ && sorted; ++i)
    sorted = CompareRows(static_cast<std::uint32_t>(i - 1), static_cast<std::uint32_t>(i)) < 0 ||
             (!(def.Options & ixUnique) &&
              CompareRows(static_cast<std::uint32_t>(i - 1), static_cast<std::uint32_t>(i)) == 0);
  if (!sorted) {
    order_.resize(rowCount_);
    std::iota(order_.begin(), order_.end(), 0u);
    // Stable, so rows with equal keys keep the order they were fetched in.
    std::stable_sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) {
      return CompareRows(a, b) < 0;
    });
  }
  if (def.Options & ixUnique) {
    // In index order equal keys are neighbours, so one pass finds any duplicate. CompareRows holds
    // two NULLs equal, so two rows whose keys are NULL throughout are duplicates as well.
    for (std::size_t i = 1; i < rowCount_; ++i) {
      if (CompareRows(RowAt(i - 1), RowAt(i)) == 0) {
        indexColumns_.clear();
        order_.clear();
        indexName_.clear();
        throw EDatabaseError(name_ + ": Chave duplicada no índice '" + def.Name + "'");
      }
    }
  }
}

std::uint32_t TClientDataSet::RowAt(std::size_t position) const {
  // An empty permutation means that index order is fetch order, either because no index is current
  // or because the rows came sorted.
  return order_.empty() ? static_cast<std::uint32_t>(position) : order_[position];
}

bool TClientDataSet::IsNullAt(const Column& c, std::uint32_t row) const {
  return !c.Null.empty() && c.Null[row] != 0;
}

// NULL sorts before every value, as in Firebird's ascending order.
int TClientDataSet::CompareRows(std::uint32_t a, std::uint32_t b) const {
  for (int ci : indexColumns_) {
    const Column& c = columns_[ci];
    const bool na = IsNullAt(c, a), nb = IsNullAt(c, b);
    if (na || nb) {
      // Two NULLs tie and the next column decides; a single NULL decides at once, so (NULL, 9)
      // comes before (1, 0).
      if (na && nb) continue;
      return na ? -1 : 1;
    }
    int s;
    switch (c.Type) {
      case TFieldType::SmallInt:
      case TFieldType::Integer: s = Sign(c.I32[a], c.I32[b]); break;
      case TFieldType::BigInt: s = Sign(c.I64[a], c.I64[b]); break;
      // Texts are ordered by their bytes, which need not be the order the select used; BuildIndex
      // tests the rows with this same comparison and sorts them when the two differ.
      default: s = c.TextAt(a).compare(c.TextAt(b)); s = s < 0 ? -1 : (s > 0 ? 1 : 0); break;
    }
    if (s != 0) return s;
  }
  return 0;
}

void TClientDataSet::First() {
  position_ = 0;
  // An empty set is at its end at once, with position 0 naming no row.
  eof_ = rowCount_ == 0;
}

// At the last row the position stays and the end flag is set, so RecNo and FieldAsText still refer
// to that row after the end.
void TClientDataSet::Next() {
  if (position_ + 1 < rowCount_)
    ++position_;
  else
    eof_ = true;
}

int TClientDataSet::RecNo() const {
  return rowCount_ == 0 ? 0 : static_cast<int>(position_ + 1);
}

int TClientDataSet::FindColumn(const std::string& name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (SameName(columns_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

int TClientDataSet::ColumnOrFail(const std::string& name) const {
  const int i = FindColumn(name);
  if (i < 0) throw EDatabaseError(name_ + ": Campo '" + name + "' não encontrado");
  return i;
}

std::vector<int> TClientDataSet::ParseFields(const std::string& fields) const {
  std::vector<int> columns;
  std::size_t start = 0;
  // The "<=" lets an empty last name through to ColumnOrFail instead of dropping it. "A;BC" has
  // size 4: the first name ends at 1, the second starts at 2 and ends at 4, and start 5 ends the
  // loop. Blanks around a name are not removed.
  while (start <= fields.size()) {
    std::size_t end = fields.find(';', start);
    if (end == std::string::npos) end = fields.size();
    columns.push_back(ColumnOrFail(fields.substr(start, end - start)));
    start = end + 1;
  }
  return columns;
}

// Gives the current row's value in the form Locate takes. The character set and type name are set
// even for NULL or an empty set, so a look-up can check the types without a value.
void TClientDataSet::FieldAsText(const std::string& column, TKeyValue& v) const {
  const Column& c = columns_[ColumnOrFail(column)];
  const std::uint32_t row = rowCount_ == 0 ? 0 : RowAt(position_);
  v.CharSet = c.CharSet;
  // Points into the column's own string, so it is valid only until the rows are cleared.
  v.TypeName = c.TypeName.c_str();
  if (rowCount_ == 0 || IsNullAt(c, row)) {
    v.Text.clear();
    v.Kind = TKeyValue::TKind::Null;
    return;
  }
  switch (c.Type) {
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::BigInt: {
      // The longest 64-bit number, -9223372036854775808, takes 20 characters, so to_chars has room
      // for any value and its error code can be ignored.
      char buf[24];
      const long long n = c.Type == TFieldType::BigInt ? c.I64[row] : c.I32[row];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
      (void)ec;
      v.Text.assign(buf, end);
      v.Kind = TKeyValue::TKind::Integer;
      break;
    }
    default:
      v.Text.assign(c.TextAt(row));
      v.Kind = TKeyValue::TKind::Text;
      break;
  }
}

namespace {

// One look-up value, converted to its column's type, beside that column's storage. Only what
// its column's type needs is set.
struct Probe {
  TFieldType Type;
  const std::int32_t* I32;
  const std::int64_t* I64;
  const char* Bytes;          // a text column's values,
  const std::size_t* Ends;    // and where each ends
  const std::uint8_t* Null;  // nullptr while the column holds no NULL
  std::int64_t Number;     // an integer column's value, once parsed
  std::string_view Value;  // a text column's, as the column's bytes
};

// Accepts just a whole decimal number: from_chars takes no leading blank or plus sign, and
// anything left after the digits refuses it. The range test keeps a value such as 3000000000 from
// a 32-bit column, where no row could hold it.
bool ParseInteger(const std::string& text, TFieldType type, std::int64_t& out) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first == last) return false;
  auto [end, ec] = std::from_chars(first, last, out);
  if (ec != std::errc() || end != last) return false;
  if (type != TFieldType::BigInt && (out < INT32_MIN || out > INT32_MAX)) return false;
  return true;
}

// Sign of row - probe over the look-up columns; a NULL in the row sorts first.
int CompareToProbe(const Probe* probe, std::size_t count, std::uint32_t row) {
  for (std::size_t i = 0; i < count; ++i) {
    const Probe& p = probe[i];
    // Agrees with CompareRows, where NULL sorts first, so the search may rely on it in index
    // order. It also means that a row with NULL in a look-up column never matches.
    if (p.Null && p.Null[row]) return -1;
    int s;
    switch (p.Type) {
      case TFieldType::SmallInt:
      case TFieldType::Integer: s = Sign<std::int64_t>(p.I32[row], p.Number); break;
      case TFieldType::BigInt: s = Sign(p.I64[row], p.Number); break;
      default: s = TextOfRow(p.Bytes, p.Ends, row).compare(p.Value); s = (s > 0) - (s < 0); break;
    }
    if (s != 0) return s;
  }
  return 0;
}

}  // namespace

// Raises when the column and the value cannot be compared; otherwise returns the set to recode the
// value from, or nullptr when it can be used as it is.
const TCharSetInfo* TClientDataSet::CheckComparable(Column& c, const TKeyValue& v) {
  // The engine turns a text into a number (' 2', '+2' and '2.4' all equal 2): refused.
  if (c.Integer == v.IsText()) FailTypes(name_, c.Name, c.TypeName, v.TypeName);
  if (v.CharSet == c.CharSet) return nullptr;  // integers, and texts of one set: as they are
  // Looked up by id to reach Cross, which says whether texts of this set may be compared with
  // those of another.
  const TCharSetInfo* from = v.CharSet ? FindCharSet(v.CharSet->Id) : nullptr;
  if (!from || from->Cross == TCrossSet::None || c.CharSet->Cross == TCrossSet::None)
    FailCharSets(name_, c.Name, c.CharSet->Name, v.CharSet ? v.CharSet->Name : "NONE");
  // Compared through the column's own bytes: each of them must be text of its set, or the
  // engine would fail on it where this set answers.
  if (!c.Decodable) {
    // Goes through all rows once per fill; Decodable then spares later look-ups the pass, and it
    // disappears with the column when the set is cleared.
    for (std::uint32_t row = 0; row < rowCount_; ++row)
      if (!IsNullAt(c, row) && !IsTextOf(*c.CharSet, c.TextAt(row)))
        FailInvalid(name_, c.Name, "com valor inválido em ", c.CharSet->Name);
    c.Decodable = true;
  }
  return from;
}

// Tells whether some row equals all the values, without moving to it. Values pair with the field
// names by position, and a different number of them finds nothing.
bool TClientDataSet::Locate(const std::string& fields, const TKeyValues& values) {
  // A scan repeats the same field list, so the parsed columns are reused until the text changes or
  // the rows are cleared.
  if (fields != locateFields_ || locateColumns_.empty()) {
    locateColumns_ = ParseFields(fields);
    locateFields_ = fields;
  }
  const std::size_t count = values.size();
  if (count != locateColumns_.size()) return false;

  // Up to four key columns need no heap allocation per look-up.
  Probe local[4];
  std::vector<Probe> more;
  Probe* probe = local;
  if (count > 4) {
    more.resize(count);
    probe = more.data();
  }
  // Every pair of types is checked before any value, so a search that cannot be compared
  // fails at its first look-up, NULL or not.
  bool absent = false;
  for (std::size_t i = 0; i < count; ++i) {
    const TKeyValue& v = values[i];
    Column& c = columns_[locateColumns_[i]];
    // Integers, and texts of the column's own set, are compared as they are.
    const TCharSetInfo* recodeFrom = v.CharSet != c.CharSet ? CheckComparable(c, v) : nullptr;
    if (v.IsNull()) {
      absent = true;  // "=" never holds for NULL
      continue;
    }
    Probe& p = probe[i];
    p.Type = c.Type;
    p.Null = c.Null.empty() ? nullptr : c.Null.data();
    if (c.Integer) {
      p.I32 = c.I32.data();
      p.I64 = c.I64.data();
      if (!ParseInteger(v.Text, c.Type, p.Number)) absent = true;
      continue;
    }
    p.Bytes = c.Bytes.data();
    p.Ends = c.Ends.data();
    if (!recodeFrom) {
      p.Value = v.Text;
      continue;
    }
    // Sized for all values at once, before the first view into it is taken; growing it later in
    // the loop would move the strings that earlier probes point to.
    if (recoded_.size() < count) recoded_.resize(count);
    switch (Recode(*recodeFrom, *c.CharSet, v.Text, recoded_[i])) {
      case TRecode::Done: p.Value = recoded_[i]; break;
      case TRecode::Unmapped: absent = true; break;  // no value of the column holds it
      case TRecode::Invalid:
        FailInvalid(name_, c.Name, "não comparável com o valor procurado, inválido em ",
                    v.CharSet->Name);
    }
  }
  // Must come before any comparison, because a NULL value leaves its probe unset.
  if (absent) return false;
  auto compareAt = [&](std::size_t position) {
    return CompareToProbe(probe, count, RowAt(position));
  };

  const std::size_t n = rowCount_;
  // Searching by order needs the index's columns in the index's sequence: "B;A" cannot use an
  // index on "A;B". Otherwise every row is compared, in fetch order.
  if (locateColumns_ != indexColumns_) {
    for (std::size_t i = 0; i < n; ++i)
      if (CompareToProbe(probe, count, static_cast<std::uint32_t>(i)) == 0) return true;
    return false;
  }
  if (n == 0) return false;

  // Index order: start from where the last look-up ended, so that the scan's look-ups, which
  // come in the same order, cost a comparison or two each.
  const std::size_t f = std::min(finger_, n - 1);
  const int atFinger = compareAt(f);
  if (atFinger == 0) return true;
  std::size_t lo, hi;  // the first position not less than the probe lies in [lo, hi]
  if (atFinger < 0) {
    // Even the last row is less than the probe, so there is nothing further on to search.
    if (f + 1 == n) return false;
    const int atNext = compareAt(f + 1);
    finger_ = f + 1;
    // When the next row is already greater, the value would lie between two neighbours and is
    // absent.
    if (atNext >= 0) return atNext == 0;
    lo = f + 2;
    std::size_t step = 2;
    hi = f + step;
    // Doubles the distance until a row is not less than the probe. With the finger at 10 and the
    // match at 17, rows 12 and 14 are less, 18 is not, and the halving below searches from 15 to
    // 18.
    while (hi < n && compareAt(hi) < 0) {
      lo = hi + 1;
      step *= 2;
      hi = f + step;
    }
    hi = std::min(hi, n);
  } else {
    hi = f;
    std::size_t step = 1;
    lo = f >= step ? f - step : 0;
    // The same widening backwards. With the finger at 10 and the match at 6, rows 9, 8 and 6 are
    // not less, row 2 is, and the search is left with 3 to 6.
    while (lo > 0 && compareAt(lo) >= 0) {
      hi = lo;
      step *= 2;
      lo = f >= step ? f - step : 0;
    }
    // The loop also stops at row 0 without comparing it, so lo is tested here and skipped only
    // when it is less than the probe.
    if (lo < hi && compareAt(lo) < 0) ++lo;
  }
  // Rows before lo are less than the probe, and hi is either the row count or a row not less than
  // it; both branches keep this until the two meet.
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (compareAt(mid) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  // Past the last row the finger rests on the last one, so it stays a valid position for the next
  // look-up.
  finger_ = lo < n ? lo : n - 1;
  return lo < n && compareAt(lo) == 0;
}

// Counts allocated capacity, not used size, for the values, null flags and permutation; column
// names and look-up buffers are left out.
std::size_t TClientDataSet::MemoryBytes() const {
  std::size_t bytes = order_.capacity() * sizeof(std::uint32_t);
  for (const Column& c : columns_) {
    bytes += c.I32.capacity() * sizeof(std::int32_t) + c.I64.capacity() * sizeof(std::int64_t) +
             c.Null.capacity() + c.Ends.capacity() * sizeof(std::size_t);
    // Up to 15 bytes libstdc++ keeps a string inside the object itself, without an allocation;
    // beyond that the block has one more byte for the closing NUL.
    if (c.Bytes.capacity() > 15) bytes += c.Bytes.capacity() + 1;
  }
  return bytes;
}

std::string TrimFillMessage(const std::string& message) {
  std::size_t end = message.size();
  while (end > 0) {
    // Unsigned, because the bytes of accented letters would be negative as signed char and be cut
    // off as if they were control characters. "Erro. " followed by CR LF becomes "Erro".
    const unsigned char ch = static_cast<unsigned char>(message[end - 1]);
    if (ch > 32 && ch != '.') break;
    --end;
  }
  return message.substr(0, end);
}

void TDataSetProvider::Fill(TClientDataSet& target) {
  if (!DataSet) throw EDatabaseError(name_ + ": DataSet não definido");
  try {
    // A source that is already open is not opened again; its rows are read from where its cursor
    // stands.
    if (!DataSet->Active()) DataSet->Open();
    target.LoadRows(*DataSet);
    DataSet->Close();
    // Must precede SetIndexName, which builds the index only on an active set.
    target.active_ = true;
    if (!target.indexName_.empty()) target.SetIndexName(target.indexName_);
    target.First();
  } catch (const Exception& e) {
    // The target is emptied and the source closed before the failure goes on, so the caller finds
    // a closed set.
    Abandon(target);
    e.Rethrow(TrimFillMessage(e.what()));
  } catch (...) {
    Abandon(target);
    throw;
  }
}

// Keeps the name of the index unless building it found a duplicate key, so another Open tries it
// again. Fill has checked DataSet before this can be called.
void TDataSetProvider::Abandon(TClientDataSet& target) {
  target.active_ = false;
  target.Clear();
  try {
    if (DataSet->Active()) DataSet->Close();
  } catch (...) {
    // The first failure is the one to report.
  }
}

// Called when an open set closes. Fill has normally closed the source by then, so this matters
// when it was opened again in between; a failing close is raised here.
void TDataSetProvider::Reset() {
  if (DataSet && DataSet->Active()) DataSet->Close();
}
