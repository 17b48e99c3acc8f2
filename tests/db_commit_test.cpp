// Another attachment commits while a search reads the tables, on a Firebird server.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "fbfixture.h"
#include "fbserver.h"

namespace {

// A key set fed by the window's provider of its suffix. The first of a search's two sets to
// fill runs the hook, so the hook's commit lands between the two selects, whatever their order,
// with no timing involved.
class HookedKeySet : public TClientDataSet {
 public:
  HookedKeySet(std::string name, TDataSetProvider& provider, std::function<void()>& hook)
      : TClientDataSet(std::move(name)), hook_(hook) {
    ProviderName = provider.Name();
    SetProvider(&provider);
  }
  int RowsAtOpen = -1;  // as its select delivered them
  void Open() override {
    TClientDataSet::Open();
    RowsAtOpen = RecordCount();
    if (hook_) std::exchange(hook_, nullptr)();
  }

 private:
  std::function<void()>& hook_;
};

TEST(CommittedDuringASearch, MasterAndDetailCommittedBetweenTheSelectsAreNotListed) {
  if (!TFbServer::Available()) GTEST_SKIP() << "no Firebird server installed";
  TScratchDir dir;
  const std::string file = dir.File("exames.fdb");
  MakeOneOrphanFile(file);
  TFbServer server(dir.Path() / "server", "orphan", "s3nha-Teste");
  server.Start();
  TFbHelper side(server.Name(file), "orphan", "s3nha-Teste");

  TDataComponents c(TConnectionSettings{"orphan", "s3nha-Teste"});
  c.DB.SetDatabaseName(server.Name(file));
  c.DB.Open();
  std::function<void()> between = [&] {
    side.Execute(
        "execute block as begin\n"
        "insert into EXP_EXAMESPEDIDOS values (5, 5);\n"
        "insert into LAU_LAUDO values (5, 5);\n"
        "end");
  };
  HookedKeySet cdsMAS("cdsMAS", c.dspMAS, between), cdsDET("cdsDET", c.dspDET, between);

  RecordingView view;
  CheckRelation(view, {c.QMAS, c.QDET, cdsMAS, cdsDET}, "EXP_EXAMESPEDIDOS", "LAU_LAUDO",
                {"PED_COD", "EXP_COD"});
  EXPECT_FALSE(between) << "no commit during the search";
  EXPECT_EQ(cdsDET.RowsAtOpen, 2);  // read before the commit
  EXPECT_EQ(cdsMAS.RowsAtOpen, 2);  // read after it, in the same transaction
  EXPECT_EQ(view.Lines,
            std::vector<std::string>{"delete from LAU_LAUDO where PED_COD = 2 and EXP_COD = 2;"});
  EXPECT_FALSE(cdsMAS.Active());
  EXPECT_FALSE(cdsDET.Active());
  EXPECT_TRUE(c.IBTransaction1.Active());
  c.DB.Close();
}

}  // namespace
