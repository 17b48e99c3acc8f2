#pragma once
#include <string>

#include "keyvalues.h"

// What the scan needs of a select query.
class IQuery {
 public:
  virtual ~IQuery() = default;
  // The next load of the query's key set runs exactly this text.
  virtual void SetSQL(const std::string& text) = 0;
  // Closes it when open; nothing when closed.
  virtual void Close() = 0;
};

enum TIndexOption : unsigned { ixUnique = 1u };

// What the scan needs of an in-memory key set.
class IKeySet {
 public:
  virtual ~IKeySet() = default;
  virtual const std::string& Name() const = 0;
  // Loads every row of its query through its provider.
  virtual void Open() = 0;
  virtual void ClearIndexDefs() = 0;
  // fields: column names joined with ";".
  virtual void AddIndexDef(const std::string& name, const std::string& fields, unsigned options) = 0;
  // Builds the named index and makes it current.
  virtual void SetIndexName(const std::string& name) = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;
  virtual int RecordCount() const = 0;
  // 1-based position of the current row in the current order.
  virtual int RecNo() const = 0;
  // Column found by name without regard to case; a missing column (or a closed set) fails
  // with "<name>: Campo '<column>' não encontrado". Writes into the caller's value, whose
  // buffer a walk reuses from row to row.
  virtual void FieldAsText(const std::string& column, TKeyValue& value) const = 0;
  TKeyValue FieldAsText(const std::string& column) const {
    TKeyValue value;
    FieldAsText(column, value);
    return value;
  }
  // Exact match of every listed field (";"-separated) with its value; NULL never matches. A
  // value the set cannot compare with its column as the database would (a text against an
  // integer, two character sets whose equality it cannot follow) fails, NULL or not.
  virtual bool Locate(const std::string& fields, const TKeyValues& values) = 0;
  virtual void Close() = 0;
};

// The scan's view of the window.
class IScanView {
 public:
  virtual ~IScanView() = default;
  virtual void SetStatusCaption(const std::string& text) = 0;
  virtual void SetProgressPosition(int position) = 0;
  virtual void SetProgressMin(int min) = 0;
  virtual void SetProgressMax(int max) = 0;
  virtual int ProgressPosition() const = 0;
  virtual void AppendResultLine(const std::string& line) = 0;
  // Handles every waiting window message; click handlers may run inside.
  virtual void ProcessMessages() = 0;
  virtual bool RunFlag() const = 0;
};
