#pragma once
// A test database of the system's three tables with the window's eight data components,
// and counters of the transactions the components start, commit and roll back.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datamodule.h"
#include "fbtest.h"
#include "relations.h"
#include "scan.h"
#include "scan_fixture.h"

// Database triggers count the transactions of SYSDBA, the components' user; the helper
// attachment works as TESTER and is not counted. Generators are outside transactions, so a
// count survives the rollback it records. A row in FAIL_COMMIT makes SYSDBA's commits fail.
inline std::vector<std::string> CounterStatements() {
  return {
      "create generator G_STARTS",
      "create generator G_COMMITS",
      "create generator G_ROLLBACKS",
      "create table FAIL_COMMIT (X integer)",
      "create exception E_NO_COMMIT 'commit refused'",
      "create trigger T_START on transaction start as declare x integer; begin "
      "if (current_user = 'SYSDBA') then x = gen_id(G_STARTS, 1); end",
      "create trigger T_COMMIT on transaction commit as declare x integer; begin "
      "if (current_user = 'SYSDBA') then begin "
      "if (exists(select 1 from FAIL_COMMIT)) then exception E_NO_COMMIT; "
      "x = gen_id(G_COMMITS, 1); end end",
      "create trigger T_ROLLBACK on transaction rollback as declare x integer; begin "
      "if (current_user = 'SYSDBA') then x = gen_id(G_ROLLBACKS, 1); end",
  };
}

class DbTest : public ::testing::Test {
 protected:
  TScratchDir dir;
  std::string path = dir.File("exames.fdb");
  std::optional<TFbHelper> side;  // the second attachment
  std::unique_ptr<TDataComponents> c;
  RecordingView view;

  void MakeDatabase(int dialect = 3) {
    side.emplace(TFbHelper::Create(path, dialect));
    side->Execute(SchemaStatements());
    side->Execute(CounterStatements());
  }
  void Fill(const std::string& table, const std::vector<std::pair<int, int>>& pairs) {
    side->Execute(InsertPairs(table, pairs));
  }
  // Created, named and attached as the window does it on "Conectar".
  void Connect() {
    if (!c) c = std::make_unique<TDataComponents>(TConnectionSettings{});
    c->DB.Close();
    c->DB.SetDatabaseName(path);
    c->DB.Open();
  }
  // One search of the relation with that label; the statements it appended.
  std::vector<std::string> Search(const std::string& label) {
    const TRelation* r = FindRelation(label);
    view.Lines.clear();
    CheckRelation(view, {c->QMAS, c->QDET, c->cdsMAS, c->cdsDET}, r->MasterTable,
                  r->DetailTable, r->KeyColumns);
    return view.Lines;
  }
  std::int64_t Counter(const std::string& generator) {
    return side->Scalar("select gen_id(" + generator + ", 0) from rdb$database");
  }
  // Transactions that SYSDBA's attachments hold right now, as the monitoring tables show.
  std::int64_t OpenTransactions() {
    return side->Scalar(
        "select count(*) from mon$transactions t join mon$attachments a "
        "on a.mon$attachment_id = t.mon$attachment_id where a.mon$user = 'SYSDBA'");
  }
  std::int64_t Attachments() {
    return side->Scalar("select count(*) from mon$attachments where mon$user = 'SYSDBA'");
  }
  // Ends SYSDBA's attachments from the side, as an administrator would.
  void KillAttachments() { side->Execute("delete from mon$attachments where mon$user = 'SYSDBA'"); }
};

// The one-orphan database below as a file for a server: owned by the server's user ORPHAN.
inline void MakeOneOrphanFile(const std::string& file) {
  TFbHelper db = TFbHelper::Create(file, 3, "ORPHAN");
  db.Execute(SchemaStatements());
  db.Execute(InsertPairs("EXP_EXAMESPEDIDOS", {{1, 1}}));
  db.Execute(InsertPairs("LAU_LAUDO", {{1, 1}, {2, 2}}));
}

// One orphan detail pair, (2, 2), against one master pair.
class OneOrphanTest : public DbTest {
 protected:
  void SetUp() override {
    MakeDatabase();
    Fill("EXP_EXAMESPEDIDOS", {{1, 1}});
    Fill("LAU_LAUDO", {{1, 1}, {2, 2}});
  }
};

