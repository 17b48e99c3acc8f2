// A connection lost during a search, for real: killed by an administrator, or its server gone.
#include <gtest/gtest.h>

#include "fbfixture.h"
#include "fbserver.h"
#include "ibexceptions.h"

namespace {

using Lines = std::vector<std::string>;
// What EXP <-> LAU must list whenever it runs to the end: (1, 1) has its master and (2, 2) has
// none.
const Lines kOrphan{"delete from LAU_LAUDO where PED_COD = 2 and EXP_COD = 2;"};

class LostConnection : public OneOrphanTest {
 protected:
  // Catches only EIBError, so a failure of another type escapes and fails the test. A search that
  // succeeds gives a text no expected message equals.
  std::string FailedSearch(const std::string& label) {
    try {
      Search(label);
    } catch (const EIBError& e) {
      return e.what();
    }
    return "(no failure)";
  }
  // Losing the connection must close everything above it too: a set or transaction still marked
  // active would belong to an attachment that no longer exists.
  void ExpectAllClosed() {
    EXPECT_FALSE(c->DB.Connected());
    EXPECT_FALSE(c->IBTransaction1.Active());
    EXPECT_FALSE(c->QMAS.Active());
    EXPECT_FALSE(c->QDET.Active());
    EXPECT_FALSE(c->cdsMAS.Active());
    EXPECT_FALSE(c->cdsDET.Active());
  }
};

TEST_F(LostConnection, KilledAttachmentClosesTheConnectionAndTheNextSearchAttachesAgain) {
  Connect();
  EXPECT_EQ(Search("EXP <-> LAU"), kOrphan);
  KillAttachments();

  // The components learn of the kill only from this call, which therefore fails; it is not retried
  // behind the caller's back.
  EXPECT_EQ(FailedSearch("EXP <-> LAU"), "connection shutdown");
  ExpectAllClosed();
  EXPECT_EQ(OpenTransactions(), 0);

  // No Open in between: the search attaches by itself, using the database name that survived the
  // loss. The list is empty because RES_RESULTADO has no rows.
  EXPECT_EQ(Search("LAU <-> RES"), Lines{});
  EXPECT_TRUE(c->DB.Connected());
  EXPECT_EQ(c->DB.DatabaseName(), path);
  // One start before the kill and one after the new attachment.
  EXPECT_EQ(Counter("G_STARTS"), 2);
  EXPECT_EQ(Attachments(), 1);
  c->DB.Close();
  EXPECT_EQ(Counter("G_COMMITS"), 1);  // the first transaction could not be committed
}

TEST_F(LostConnection, DisconnectAfterTheAttachmentWasKilledEndsClosed) {
  Connect();
  Search("EXP <-> LAU");
  KillAttachments();
  try {
    // The commit cannot succeed on a killed attachment, yet the close must neither raise nor leave
    // anything open.
    c->DB.Close();
  } catch (const EIBError& e) {
    ADD_FAILURE() << "close raised: " << e.what();
  }
  ExpectAllClosed();
  Connect();
  EXPECT_EQ(Search("EXP <-> LAU"), kOrphan);
}

TEST(LostServer, SearchFailsWhenTheServerDiesAndAttachesAgainOnceItIsBack) {
  if (!TFbServer::Available()) GTEST_SKIP() << "no Firebird server installed";
  TScratchDir dir;
  const std::string file = dir.File("exames.fdb");
  MakeOneOrphanFile(file);
  TFbServer server(dir.Path() / "server", "orphan", "s3nha-Teste");
  server.Start();

  RecordingView view;
  // Does the work of the fixture's Search, for components that connect through a server.
  auto search = [&](TDataComponents& c) {
    view.Lines.clear();
    CheckRelation(view, {c.QMAS, c.QDET, c.cdsMAS, c.cdsDET}, "EXP_EXAMESPEDIDOS", "LAU_LAUDO",
                  {"PED_COD", "EXP_COD"});
    return view.Lines;
  };

  // The password item goes out even when empty, and the server judges it.
  {
    TDataComponents empty(TConnectionSettings{"orphan", ""});
    empty.DB.SetDatabaseName(server.Name(file));
    try {
      empty.DB.Open();
      ADD_FAILURE() << "empty password accepted";
    } catch (const EIBError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Your user name and password are not defined. Ask your database administrator "
                "to set up a Firebird login");
    }
    EXPECT_FALSE(empty.DB.Connected());
  }

  TDataComponents c(TConnectionSettings{"orphan", "s3nha-Teste"});
  c.DB.SetDatabaseName(server.Name(file));
  c.DB.Open();
  EXPECT_EQ(search(c), kOrphan);

  server.Kill();
  // Stays empty if the search does not fail, and then matches neither text below.
  std::string failure;
  try {
    search(c);
  } catch (const EIBError& e) {
    failure = e.what();
  }
  // Whether the client notices on its next write or read depends on the socket's timing.
  const std::string first = failure.substr(0, failure.find("\r\n"));
  EXPECT_TRUE(first == "Error writing data to the connection" ||
              first == "Error reading data from the connection")
      << failure;
  EXPECT_FALSE(c.DB.Connected());
  EXPECT_FALSE(c.IBTransaction1.Active());
  EXPECT_FALSE(c.cdsMAS.Active());

  server.Start();
  // The restarted server is reached through the same component, again without an explicit Open.
  EXPECT_EQ(search(c), kOrphan);
  EXPECT_TRUE(c.DB.Connected());
  c.DB.Close();
}

}  // namespace
