/*
 * Rows come from a shared map of tables: a query picks one by the name in its SQL, and a provider
 * reads it into a key set. Queries and key sets write their closes to one log, so a test can check
 * the order across all of them. The view keeps what it is told and lets a test act in the middle
 * of a scan. ScanRig owns the parts and connects them; a test fills the tables before anything is
 * opened.
 */
#pragma once
// In-memory stand-ins for the window and the queries, so the scan runs over real key sets.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "errors.h"
#include "interfaces.h"
#include "keyset.h"
#include "memrows.h"

// A query over tables held in memory: Open delivers the rows of the table its text names.
class MemoryQuery : public IQuery, public IRowSource {
 public:
  // The log and the tables are held by reference and must outlive the query. Tables may be added
  // later, since each Open looks the name up afresh.
  MemoryQuery(std::string name, std::vector<std::string>& log,
              std::map<std::string, TMemoryRowSource>& tables)
      : name_(std::move(name)), log_(log), tables_(tables) {}

  std::string SQL;
  void SetSQL(const std::string& text) override {
    Close();
    SQL = text;
  }
  // Logs each call, even on a query that is not open, and SetSQL comes through here too. The log
  // thus shows calls, not changes of state.
  void Close() override {
    log_.push_back(name_ + ".Close");
    if (rows_) rows_->Close();
    rows_ = nullptr;
  }
  bool Active() const override { return rows_ != nullptr; }
  void Open() override {
    // Takes the word after a lower-case " from ", which the text must contain. In "select A from
    // PED where" it is found at 8, the name starts at 14 and the next blank is at 17, giving 17 -
    // 8 - 6 = 3 characters, "PED". With no blank after the name, end is npos and substr stops at
    // the end of the text.
    const std::size_t from = SQL.find(" from ");
    const std::size_t end = SQL.find(' ', from + 6);
    const std::string table = SQL.substr(from + 6, end - from - 6);
    auto it = tables_.find(table);
    if (it == tables_.end()) throw EDatabaseError("Table unknown\r\n" + table + ".");
    // Points into the map, whose entries keep their address when others are added. Two queries on
    // one table share its single cursor.
    rows_ = &it->second;
    rows_->Open();
  }
  // This and the readers below go straight through rows_, so they may be called only between Open
  // and Close.
  const std::vector<TFieldDesc>& Fields() const override { return rows_->Fields(); }
  bool Next() override { return rows_->Next(); }
  bool IsNull(int c) const override { return rows_->IsNull(c); }
  std::int64_t AsInteger(int c) const override { return rows_->AsInteger(c); }
  std::string_view AsText(int c) const override { return rows_->AsText(c); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  std::map<std::string, TMemoryRowSource>& tables_;
  TMemoryRowSource* rows_ = nullptr;
};

// Logs before the base class closes, in the same form as MemoryQuery.
class LoggingKeySet : public TClientDataSet {
 public:
  LoggingKeySet(std::string name, std::vector<std::string>& log)
      : TClientDataSet(std::move(name)), log_(log) {}
  void Close() override {
    log_.push_back(Name() + ".Close");
    TClientDataSet::Close();
  }

 private:
  std::vector<std::string>& log_;
};

class RecordingView : public IScanView {
 public:
  std::string Status = "Status";
  int Position = 0, Min = 0, Max = 100;
  std::vector<std::string> Lines;
  bool Run = true;
  int Messages = 0;
  std::function<void()> OnMessages;  // runs inside ProcessMessages, as a click would

  void SetStatusCaption(const std::string& text) override { Status = text; }
  // Positions are stored as given, with no clamping to Min and Max.
  void SetProgressPosition(int p) override { Position = p; }
  void SetProgressMin(int m) override { Min = m; }
  void SetProgressMax(int m) override { Max = m; }
  int ProgressPosition() const override { return Position; }
  void AppendResultLine(const std::string& line) override { Lines.push_back(line); }
  // Counts first, so the hook sees 1 on the first call. An empty hook is skipped, as calling it
  // would throw.
  void ProcessMessages() override {
    ++Messages;
    if (OnMessages) OnMessages();
  }
  bool RunFlag() const override { return Run; }
};

inline TFieldDesc IntField(const std::string& name) { return {name, TFieldType::Integer, "INTEGER"}; }
// The character set must be one FindCharSet knows, because its name is read at once.
inline TFieldDesc TextField(const std::string& name, int charSet = 4) {
  const TCharSetInfo* set = FindCharSet(charSet);
  return {name, TFieldType::VarChar, "VARCHAR", set, set->Name};
}

// A text key value as a text column of that character set (UTF8 unless named) gives it.
inline TKeyValue TextValue(std::string bytes, int charSet = 4) {
  return {std::move(bytes), TKeyValue::TKind::Text, FindCharSet(charSet), "VARCHAR"};
}

// Keeps the order and the duplicates given, which the sorting and unique-index tests depend on.
inline TMemoryRowSource IntPairs(std::vector<std::pair<int, int>> pairs) {
  std::vector<TMemoryRowSource::Row> rows;
  for (auto [a, b] : pairs)
    rows.push_back({TMemoryRowSource::Value(std::int64_t(a)), TMemoryRowSource::Value(std::int64_t(b))});
  return TMemoryRowSource({IntField("PED_COD"), IntField("EXP_COD")}, std::move(rows));
}

// The window's pair of queries, providers and key sets, wired as the window wires them.
struct ScanRig {
  // The log and tables come first because the queries and key sets below bind references to them.
  std::vector<std::string> log;
  std::map<std::string, TMemoryRowSource> tables;
  MemoryQuery QMAS{"QMAS", log, tables}, QDET{"QDET", log, tables};
  LoggingKeySet cdsMAS{"cdsMAS", log}, cdsDET{"cdsDET", log};
  TDataSetProvider dspMAS{"dspMAS"}, dspDET{"dspDET"};
  RecordingView view;

  ScanRig() {
    dspMAS.DataSet = &QMAS;
    dspDET.DataSet = &QDET;
    cdsMAS.ProviderName = "dspMAS";
    cdsDET.ProviderName = "dspDET";
    cdsMAS.SetProvider(&dspMAS);
    cdsDET.SetProvider(&dspDET);
  }
  TScanComponents Components() { return {QMAS, QDET, cdsMAS, cdsDET}; }
};
