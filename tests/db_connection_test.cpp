// Attaching, detaching and the transaction's life, observed from a second attachment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "fbfixture.h"
#include "ibexceptions.h"

namespace {

using Lines = std::vector<std::string>;

template <typename Fn>
std::string FailureOf(Fn&& fn, std::string* className = nullptr) {
  try {
    fn();
  } catch (const Exception& e) {
    if (className) *className = e.ClassName();
    return e.what();
  }
  return "(no failure)";
}

TEST(ClientLibrary, MissingLibraryFailsCreatingTheConnection) {
  std::string cls;
  EXPECT_EQ(FailureOf([] { TIBDatabase db("libfbclient-not-here.so.9"); }, &cls),
            "Biblioteca gds32.dll não encontrada. Por favor instale InterBase para usar esta "
            "funcionalidade");
  EXPECT_EQ(cls, "EIBClientError");
  // Loaded once and kept: the same library object every time.
  EXPECT_EQ(&TFbClient::Load(), &TFbClient::Load(kClientLibrary));
}

TEST(ConnectionSettings, ComeFromTheEnvironmentAsFirebirdToolsTakeThem) {
  unsetenv("ISC_USER");
  unsetenv("ISC_PASSWORD");
  TConnectionSettings s = TConnectionSettings::FromEnvironment();
  EXPECT_EQ(s.UserName, "sysdba");
  EXPECT_EQ(s.Password, "");
  setenv("ISC_USER", "maria", 1);
  setenv("ISC_PASSWORD", "s3gredo", 1);
  s = TConnectionSettings::FromEnvironment();
  EXPECT_EQ(s.Params(), (Lines{"user_name=maria", "password=s3gredo"}));
  unsetenv("ISC_USER");
  unsetenv("ISC_PASSWORD");
}

TEST(ParameterBuffers, CarryExactlyWhatTheSettingsSay) {
  using std::string_literals::operator""s;
  // Version, user name item, password item: each code, one length byte, the bytes.
  EXPECT_EQ(DatabaseParameterBuffer({"user_name=sysdba", "password="}),
            "\x01\x1c\x06sysdba\x1d\x00"s);
  EXPECT_EQ(DatabaseParameterBuffer({"password=pw", "user_name=ana"}), "\x01\x1c\x03" "ana\x1d\x02pw"s);
  EXPECT_EQ(DatabaseParameterBuffer({}), "\x01\x1c\x00\x1d\x00"s);
  EXPECT_EQ(DatabaseParameterBuffer({"user_name=a", "password=" + std::string(255, 'p')}).size(),
            1u + 3u + 2u + 255u);
  EXPECT_THROW(DatabaseParameterBuffer({"user_name=a", "password=" + std::string(256, 'p')}),
               EIBClientError);
  EXPECT_THROW(DatabaseParameterBuffer({"lc_ctype=UTF8"}), EIBClientError);

  EXPECT_EQ(TransactionParameterBuffer({"read_committed", "rec_version", "nowait"}),
            "\x03\x0f\x11\x07"s);
  // The window's transaction: read committed, record version, no wait, read only.
  TDataComponents c(TConnectionSettings{});
  EXPECT_EQ(TransactionParameterBuffer(c.IBTransaction1.Params), "\x03\x0f\x11\x07\x08"s);
  EXPECT_THROW(TransactionParameterBuffer({"read_commited"}), EIBClientError);
}

using Connection = OneOrphanTest;

TEST_F(Connection, OpenFailuresLeaveItClosed) {
  c = std::make_unique<TDataComponents>(TConnectionSettings{});
  std::string cls;
  EXPECT_EQ(FailureOf([&] { c->DB.Open(); }, &cls), "Database name não definido");
  EXPECT_EQ(cls, "EIBClientError");
  EXPECT_FALSE(c->DB.Connected());
  // A search with no name fails the same way when its query opens.
  EXPECT_EQ(FailureOf([&] { Search("EXP <-> LAU"); }), "Database name não definido");

  const std::string missing = dir.File("nao-existe.fdb");
  c->DB.SetDatabaseName(missing);
  const std::string text = FailureOf([&] { c->DB.Open(); }, &cls);
  EXPECT_EQ(cls, "EIBError");
  EXPECT_EQ(text, "I/O error during \"open\" operation for file \"" + missing +
                      "\"\r\nError while trying to open file\r\nNo such file or directory");
  EXPECT_FALSE(c->DB.Connected());

  // Settings one length byte cannot carry are refused before anything is sent; the
  // password never shows in the message.
  c->DB.SetDatabaseName(path);
  const std::string longPassword(256, 'p');
  c->DB.Params = TConnectionSettings{"sysdba", longPassword}.Params();
  const std::string refused = FailureOf([&] { c->DB.Open(); }, &cls);
  EXPECT_EQ(cls, "EIBClientError");
  EXPECT_EQ(refused.find(longPassword), std::string::npos);
  c->DB.Params = TConnectionSettings{std::string(256, 'u'), ""}.Params();
  cls.clear();
  FailureOf([&] { c->DB.Open(); }, &cls);
  EXPECT_EQ(cls, "EIBClientError");
  EXPECT_FALSE(c->DB.Connected());
  EXPECT_EQ(Attachments(), 0);
  // 255 bytes still fit.
  c->DB.Params = TConnectionSettings{"sysdba", std::string(255, 'p')}.Params();
  c->DB.Open();
  EXPECT_TRUE(c->DB.Connected());
}

TEST_F(Connection, AttachesWithTheUserNameAndAnEmptyPassword) {
  c = std::make_unique<TDataComponents>(TConnectionSettings{"orphan_user", ""});
  c->DB.SetDatabaseName(path);
  c->DB.Open();
  EXPECT_TRUE(c->DB.Connected());
  EXPECT_EQ(c->DB.SQLDialect(), 3);
  EXPECT_EQ(side->Scalar("select count(*) from mon$attachments where mon$user = 'ORPHAN_USER'"), 1);
  c->DB.Open();  // nothing when attached
  EXPECT_EQ(side->Scalar("select count(*) from mon$attachments where mon$user = 'ORPHAN_USER'"), 1);
}

TEST_F(Connection, ConnectAndDisconnectWithoutSearchStartNoTransaction) {
  Connect();
  EXPECT_EQ(Attachments(), 1);
  EXPECT_EQ(OpenTransactions(), 0);
  EXPECT_FALSE(c->IBTransaction1.Active());
  c->DB.Close();
  EXPECT_FALSE(c->DB.Connected());
  EXPECT_EQ(Attachments(), 0);
  EXPECT_EQ(Counter("G_STARTS"), 0);
  c->DB.Close();  // nothing when closed
}

TEST_F(Connection, SearchesShareOneTransactionAndSeeWhatOthersCommitted) {
  Connect();
  EXPECT_EQ(Search("EXP <-> LAU"), Lines{"delete from LAU_LAUDO where PED_COD = 2 and EXP_COD = 2;"});
  EXPECT_TRUE(c->IBTransaction1.Active());
  EXPECT_EQ(OpenTransactions(), 1);
  Fill("EXP_EXAMESPEDIDOS", {{2, 2}});
  EXPECT_EQ(Search("EXP <-> LAU"), Lines{});
  EXPECT_EQ(Counter("G_STARTS"), 1);
  EXPECT_EQ(Counter("G_COMMITS"), 0);

  c->DB.Close();
  EXPECT_FALSE(c->IBTransaction1.Active());
  EXPECT_EQ(Counter("G_COMMITS"), 1);
  EXPECT_EQ(Attachments(), 0);

  // Connect again, search, disconnect: a second transaction, committed in its turn.
  Connect();
  EXPECT_EQ(Search("EXP <-> LAU"), Lines{});
  c->DB.Close();
  EXPECT_EQ(Counter("G_STARTS"), 2);
  EXPECT_EQ(Counter("G_COMMITS"), 2);
  EXPECT_EQ(Counter("G_ROLLBACKS"), 0);
}

// A transaction held open across searches must not keep the database's oldest active
// transaction where it was: that would stop garbage collection for as long as the window
// stays connected.
TEST_F(Connection, HeldTransactionDoesNotHoldBackTheOldestActive) {
  Connect();
  Search("EXP <-> LAU");
  ASSERT_TRUE(c->IBTransaction1.Active());
  const std::int64_t held = side->Scalar(
      "select max(t.mon$transaction_id) from mon$transactions t join mon$attachments a "
      "on a.mon$attachment_id = t.mon$attachment_id where a.mon$user = 'SYSDBA'");
  ASSERT_GT(held, 0);
  for (int i = 0; i < 5; ++i) Fill("EXP_EXAMESPEDIDOS", {{100 + i, 1}});
  EXPECT_GT(side->Scalar("select mon$oldest_active from mon$database"), held);
  // The held transaction still serves the next search.
  EXPECT_EQ(Search("EXP <-> LAU"), Lines{"delete from LAU_LAUDO where PED_COD = 2 and EXP_COD = 2;"});
  EXPECT_EQ(Counter("G_STARTS"), 1);
}

// The tool only reads: a select whose source writes fails in the engine, and nothing is written.
TEST_F(Connection, SelectWhoseSourceWritesFailsAndWritesNothing) {
  side->Execute({"create table WRITES_LOG (X integer)",
                 "create procedure P_WRITES returns (PED_COD integer, EXP_COD integer) as begin "
                 "insert into WRITES_LOG values (1); PED_COD = 7; EXP_COD = 7; suspend; end",
                 "drop table RES_RESULTADO",
                 "create view RES_RESULTADO as select PED_COD, EXP_COD from P_WRITES"});
  Connect();
  EXPECT_EQ(FailureOf([&] { Search("LAU <-> RES"); }),
            "attempted update during read-only transaction\r\n"
            "At procedure 'P_WRITES' line: 1, col: 79");
  EXPECT_TRUE(view.Lines.empty());
  EXPECT_FALSE(c->cdsDET.Active());
  c->DB.Close();
  EXPECT_EQ(side->Scalar("select count(*) from WRITES_LOG"), 0);
}

TEST_F(Connection, DestructionCommitsThenDetaches) {
  Connect();
  Search("EXP <-> LAU");
  c.reset();
  EXPECT_EQ(Counter("G_COMMITS"), 1);
  EXPECT_EQ(Counter("G_ROLLBACKS"), 0);
  EXPECT_EQ(Attachments(), 0);
}

TEST_F(Connection, FailedCommitIsRolledBackSilently) {
  Connect();
  Search("EXP <-> LAU");
  side->Execute("insert into FAIL_COMMIT values (1)");
  EXPECT_NO_THROW(c->DB.Close());
  EXPECT_FALSE(c->DB.Connected());
  EXPECT_FALSE(c->IBTransaction1.Active());
  EXPECT_EQ(Counter("G_COMMITS"), 0);
  EXPECT_EQ(Counter("G_ROLLBACKS"), 1);
  EXPECT_EQ(Attachments(), 0);

  // The same at the end of the program.
  Connect();
  Search("EXP <-> LAU");
  EXPECT_NO_THROW(c.reset());
  EXPECT_EQ(Counter("G_ROLLBACKS"), 2);
  EXPECT_EQ(Attachments(), 0);
}

}  // namespace
