#include "scan.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace {

// Writes the number at p, which has room for any int, and returns the end.
char* PutNumber(char* p, int value) { return std::to_chars(p, p + 11, value).ptr; }

bool PrintableAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= 0x20 && ch <= 0x7E; });
}

// A text key as an SQL literal that names exactly its stored bytes and that no stored value
// can break out of. Printable ASCII goes in quotes, quotes doubled, where its character set
// reads those bytes as ASCII; anything else goes as hex with the column's own character set
// named, so no NUL, line break or look-alike blank reaches the list, and no display, copy or
// connection character set, nor any transliteration, changes what it matches.
void AppendLiteral(std::string& out, const TKeyValue& v) {
  const TTextCharSet* set = v.CharSet;
  if (set && !set->Binary && set->QuotesAscii && PrintableAscii(v.Text)) {
    out += '\'';
    for (char ch : v.Text) {
      if (ch == '\'') out += '\'';
      out += ch;
    }
    out += '\'';
    return;
  }
  if (!set || !set->Binary) {
    out += '_';
    out += set ? set->Name : "NONE";
    out += ' ';
  }
  AppendHex(out, v.Text);
}

void LoadKeySet(IQuery& query, IKeySet& keySet, const std::string& table,
                const std::string& selectList, const std::string& indexFields) {
  query.SetSQL("select distinct " + selectList + " from " + table + " order by " + selectList);
  keySet.Open();
  keySet.ClearIndexDefs();
  keySet.AddIndexDef("pk", indexFields, ixUnique);
  keySet.SetIndexName("pk");
  keySet.First();
}

void CloseAll(const TScanComponents& c) {
  c.QMAS.Close();
  c.QDET.Close();
  c.cdsMAS.Close();
  c.cdsDET.Close();
}

// On the failure path: the failure that stopped the scan is the one to report, and every
// component still closes.
void CloseAllQuietly(const TScanComponents& c) {
  for (IQuery* q : {&c.QMAS, &c.QDET}) {
    try {
      q->Close();
    } catch (...) {
    }
  }
  for (IKeySet* k : {&c.cdsMAS, &c.cdsDET}) {
    try {
      k->Close();
    } catch (...) {
    }
  }
}

}  // namespace

std::string JoinKeyFields(const std::string& separator, const TKeyColumns& keys) {
  std::string list;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    list += keys[i];
    if (i + 1 < keys.size()) list += separator;
  }
  return list;
}

void DetailKeyValues(const IKeySet& rowSource, const TKeyColumns& keys, TKeyValues& values) {
  values.resize(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) rowSource.FieldAsText(keys[i], values[i]);
}

TKeyValues DetailKeyValues(const IKeySet& rowSource, const TKeyColumns& keys) {
  TKeyValues values;
  DetailKeyValues(rowSource, keys, values);
  return values;
}

void AppendHex(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "x'";
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  out += '\'';
}

std::string DeleteStatement(const std::string& detailTable, const TKeyColumns& keys,
                            const TKeyValues& values) {
  std::string s = "delete from ";
  s += detailTable;
  s += " where ";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    s += keys[i];
    const TKeyValue& v = values[i];
    switch (v.Kind) {
      case TKeyValue::TKind::Null: s += " is null"; break;
      case TKeyValue::TKind::Text: s += " = "; AppendLiteral(s, v); break;
      case TKeyValue::TKind::Integer: s += " = "; s += v.Text; break;
    }
    if (i + 1 < keys.size()) s += " and ";
  }
  s += ';';
  return s;
}

int Percent(int part, int whole) {
  return static_cast<int>(static_cast<std::int64_t>(part) * 100 / whole);
}

void StatusText(int row, int count, std::string& s) {
  static constexpr std::string_view kHead = "Analisando item ";
  char buf[64];
  char* p = std::copy(kHead.begin(), kHead.end(), buf);
  p = PutNumber(p, row);
  p = std::copy_n(" de ", 4, p);
  p = PutNumber(p, count);
  p = std::copy_n("    ", 4, p);
  p = PutNumber(p, Percent(row, count));
  *p++ = '%';
  s.assign(buf, p);
}

std::string StatusText(int row, int count) {
  std::string s;
  StatusText(row, count, s);
  return s;
}

void CheckRelation(IScanView& view, const TScanComponents& c, const std::string& masterTable,
                   const std::string& detailTable, const TKeyColumns& keys) {
  const std::string selectList = JoinKeyFields(",", keys);
  const std::string indexFields = JoinKeyFields(";", keys);
  try {
    // Detail first: a master row and its detail committed together between the two selects
    // then shows up in the master set, never as a detail pair without its master.
    LoadKeySet(c.QDET, c.cdsDET, detailTable, selectList, indexFields);
    LoadKeySet(c.QMAS, c.cdsMAS, masterTable, selectList, indexFields);

    view.SetProgressPosition(0);
    view.SetProgressMin(0);
    view.SetProgressMax(c.cdsDET.RecordCount());

    // Buffers kept across rows: the walk allocates nothing for a row that is no orphan.
    std::string status;
    TKeyValues values;
    while (view.RunFlag() && !c.cdsDET.Eof()) {
      StatusText(c.cdsDET.RecNo(), c.cdsDET.RecordCount(), status);
      view.SetStatusCaption(status);
      view.ProcessMessages();
      DetailKeyValues(c.cdsDET, keys, values);
      if (!c.cdsMAS.Locate(indexFields, values))
        view.AppendResultLine(DeleteStatement(detailTable, keys, values));
      view.SetProgressPosition(view.ProgressPosition() + 1);
      view.ProcessMessages();
      c.cdsDET.Next();
    }
  } catch (...) {
    CloseAllQuietly(c);
    throw;
  }
  CloseAll(c);
}
