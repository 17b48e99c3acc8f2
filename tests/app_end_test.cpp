// The program's end: closing the main window, a quit from the session manager and SIGTERM end
// the loop; the window stays until then; the transaction ends before the detach; exit codes.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app_fixture.h"
#include "application.h"
#include "entry.h"
#include "fbtest.h"
#include "form1.h"

namespace {

const QString kSuccess = QStringLiteral("Processo finalizado com sucesso.");
const QString kByUser = QStringLiteral("Processo finalizado pelo usuário.");

// Records every message box that shows, and whether it closed before the test would close it.
class BoxRecorder : public QObject {
 public:
  // Title and text are copied when the box shows, so the tests can check them after the box is
  // gone.
  struct Box {
    QString Title, Text;
    bool ClosedByItself = false;
  };
  std::vector<Box> Boxes;

  // Runs inside each box once it shows.
  std::function<void()> OnShow;

  // A filter on the application object sees the events of the widgets in its thread, so boxes are
  // caught without the tests holding a pointer to them.
  explicit BoxRecorder(int closeAfterMs) : closeAfterMs_(closeAfterMs) {
    qApp->installEventFilter(this);
  }
  ~BoxRecorder() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (!box || !watched->isWidgetType()) return false;
    if (event->type() == QEvent::Show) {
      const std::size_t i = Boxes.size();
      Boxes.push_back({box->windowTitle(), box->text(), true});
      // The entry starts as closed by itself, and only this timer, finding the box still visible,
      // takes that back. With the box as its context the timer is dropped if the box is destroyed
      // first. The index i is kept rather than a reference, because a later box may reallocate
      // Boxes.
      QTimer::singleShot(closeAfterMs_, box, [this, box, i] {
        if (!box->isVisible()) return;
        Boxes[i].ClosedByItself = false;
        box->button(QMessageBox::Ok)->click();
      });
      // Deferred by a zero timer, so the action runs from the event loop after the show event has
      // been handled, not in the middle of it.
      if (OnShow) QTimer::singleShot(0, box, OnShow);
    }
    return false;
  }

 private:
  int closeAfterMs_;
};

class End : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application object is shared by the tests in this process, so a termination left by an
    // earlier one has to be cleared before the next window runs.
    TApplication::Instance()->ClearTerminated();
    side.emplace(TFbHelper::Create(path));
    side->Execute(SchemaStatements());
    side->Execute(InsertPairs("EXP_EXAMESPEDIDOS", {{1, 1}, {1, 2}}));
    std::vector<std::pair<int, int>> lau;
    // LAU_LAUDO gets the pairs (1,1) to (1,6), while EXP_EXAMESPEDIDOS holds only (1,1) and (1,2).
    // That leaves four orphans, the number of result lines a full search gives.
    for (int i = 1; i <= 6; ++i) lau.push_back({1, i});
    side->Execute(InsertPairs("LAU_LAUDO", lau));
    // The order of the components' first commit and first detach, as the database saw them.
    // Generators, since the components' transaction is read-only and can write no row.
    side->Execute({"create generator G_SEQ", "create generator G_COMMIT_AT",
                   "create generator G_DETACH_AT",
                   "create trigger T_COMMIT on transaction commit as declare x bigint; begin "
                   "if (current_user = 'SYSDBA' and gen_id(G_COMMIT_AT, 0) = 0) then "
                   "x = gen_id(G_COMMIT_AT, gen_id(G_SEQ, 1)); end",
                   "create trigger T_DETACH on disconnect as declare x bigint; begin "
                   "if (current_user = 'SYSDBA' and gen_id(G_DETACH_AT, 0) = 0) then "
                   "x = gen_id(G_DETACH_AT, gen_id(G_SEQ, 1)); end"});
  }
  void TearDown() override { TApplication::Instance()->ClearTerminated(); }

  // Runs the program's window with the steps, started once it shows; the exit code.
  int Run(const std::function<void(TForm1&)>& steps) {
    // The zero timer lets the steps start once events are being processed. The lambda takes its
    // own copy of steps and needs the form alive, which the form as the timer's context ensures.
    return RunMainWindow(*TApplication::Instance(), kClientLibrary, [&](TForm1& form) {
      QTimer::singleShot(0, &form, [&form, steps] { steps(form); });
    });
  }
  void ConnectAndChoose(TForm1& form) {
    form.fnDatabase->setText(QString::fromStdString(path));
    ClickConectar(form);
    ASSERT_TRUE(form.DB.Connected());
    ChooseRelation(form, QStringLiteral("EXP <-> LAU"));
  }
  std::int64_t Scalar(const std::string& sql) { return side->Scalar(sql); }

  // The order of these members matters: path is built from dir, and side, declared last, is
  // destroyed first, before the directory object its database file was named from.
  TScratchDir dir;
  std::string path = dir.File("fim.fdb");
  std::optional<TFbHelper> side;
};

TEST_F(End, ClosingBeforeConnectingEndsWithExitCodeZeroAndTheWindowStaysUntilThen) {
  bool visibleAfterClose = false, visibleWhileLoopRan = false;
  TForm1* seen = nullptr;
  const int code = Run([&](TForm1& form) {
    seen = &form;
    form.close();
    visibleAfterClose = form.isVisible();
    // Queued behind the close, this would set visibleWhileLoopRan if the loop went on to another
    // round with the window still shown.
    QTimer::singleShot(0, &form, [&] { visibleWhileLoopRan = seen->isVisible(); });
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(visibleAfterClose);
  EXPECT_FALSE(visibleWhileLoopRan);  // the loop ended after the close: that timer never ran
}

TEST_F(End, EachWayOfEndingCommitsBeforeTheDetachAndExitsWithZero) {
  struct Way {
    const char* name;
    std::function<void(TForm1&)> end;
  };
  const Way ways[] = {
      {"close", [](TForm1& form) { form.close(); }},
      {"session manager's quit", [](TForm1&) {
         QEvent quit(QEvent::Quit);  // what the session manager sends at log-off
         QCoreApplication::sendEvent(qApp, &quit);
       }},
      {"SIGTERM", [](TForm1&) { ::kill(::getpid(), SIGTERM); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    TApplication::Instance()->ClearTerminated();
    // The triggers record only while their generator is 0, so both are reset for each way. G_SEQ
    // keeps counting: the first pass may record 1 and 2, the next 3 and 4, and only their order is
    // compared.
    side->Execute(
        std::vector<std::string>{"set generator G_COMMIT_AT to 0", "set generator G_DETACH_AT to 0"});
    BoxRecorder boxes(0);
    const int code = Run([&](TForm1& form) {
      ConnectAndChoose(form);
      ClickProcurar(form);
      way.end(form);
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, kSuccess);
    const std::int64_t commit = Scalar("select gen_id(G_COMMIT_AT, 0) from rdb$database");
    const std::int64_t detach = Scalar("select gen_id(G_DETACH_AT, 0) from rdb$database");
    // Above 0 means that the trigger fired at all; without this check a commit that never came
    // would still pass as earlier than the detach.
    EXPECT_GT(commit, 0);
    EXPECT_GT(detach, commit);
    EXPECT_EQ(Scalar("select count(*) from mon$attachments where mon$user = 'SYSDBA'"), 0);
  }
}

TEST_F(End, ClosingDuringASearchLetsItRunOnAndItsEndMessageClosesByItself) {
  struct Case {
    int cancelAtRow;  // 0: no cancel
    QString message;
    int lines;
  };
  // Without a cancel rows 3 to 6 give 4 lines. With a cancel at row 4 only rows 3 and 4 are
  // reported, which gives 2 lines and the other end message.
  for (const Case& c : {Case{0, kSuccess, 4}, Case{4, kByUser, 2}}) {
    SCOPED_TRACE(c.cancelAtRow);
    TApplication::Instance()->ClearTerminated();
    // Three seconds leave the box time to close by itself; the click after that keeps a failing
    // test from waiting for ever.
    BoxRecorder boxes(3000);
    QStringList lines;
    bool visibleDuringScan = false;
    std::unique_ptr<RowHook> closeAt, cancelAt;
    const int code = Run([&](TForm1& form) {
      ConnectAndChoose(form);
      // Row 2 comes before the first orphan, so the result lines counted below were all found
      // after the close.
      closeAt = std::make_unique<RowHook>(form, 2, [&] {
        form.close();
        visibleDuringScan = form.isVisible();
      });
      if (c.cancelAtRow)
        cancelAt = std::make_unique<RowHook>(form, c.cancelAtRow, [&] { ClickProcurar(form); });
      ClickProcurar(form);
      // Read inside the steps, while the form still exists. The hooks were made on that form and
      // are released here for the same reason.
      lines = ResultLines(form);
      closeAt.reset();
      cancelAt.reset();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(visibleDuringScan);
    // Orphans are rows 3 to 6; a cancel during row 4 lets that row finish.
    EXPECT_EQ(lines.size(), c.lines);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, c.message);
    EXPECT_TRUE(boxes.Boxes[0].ClosedByItself);
  }
}

TEST_F(End, EndingWhileABoxIsOpenClosesIt) {
  struct Way {
    const char* name;
    std::function<void()> end;
  };
  const Way ways[] = {
      {"SIGTERM", [] { ::kill(::getpid(), SIGTERM); }},
      {"session manager's quit", [] {
         QEvent quit(QEvent::Quit);
         QCoreApplication::sendEvent(qApp, &quit);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    TApplication::Instance()->ClearTerminated();
    BoxRecorder boxes(3000);
    // The end is asked for while the box is showing, not after the search has returned, so the
    // open box itself has to give way.
    boxes.OnShow = way.end;
    const int code = Run([&](TForm1& form) {
      ConnectAndChoose(form);
      ClickProcurar(form);
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, kSuccess);
    EXPECT_TRUE(boxes.Boxes[0].ClosedByItself);
  }
}

TEST_F(End, MissingClientLibraryShowsOnlyTheStartUpBoxAndExitsWithOne) {
  BoxRecorder boxes(0);
  bool started = false;
  // The start callback only sets a flag, which shows that a failed library load ends the run
  // before the window's steps are reached.
  const int code = RunMainWindow(*TApplication::Instance(), "libno-such-fbclient.so",
                                 [&](TForm1&) { started = true; });
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(started);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Title, "Erro do aplicativo");
  const QStringList text = boxes.Boxes[0].Text.split(u'\n');
  ASSERT_EQ(text.size(), 2);
  // A pattern, since the eight hexadecimal digits can differ from run to run; the anchors still
  // fix the rest of the line.
  EXPECT_TRUE(QRegularExpression(QStringLiteral(
                  "^Exceção EIBClientError no modulo app_tests not [0-9A-F]{8}\\.$"))
                  .match(text[0])
                  .hasMatch())
      << text[0].toStdString();
  EXPECT_EQ(text[1], "Biblioteca gds32.dll não encontrada. Por favor instale InterBase para usar "
                     "esta funcionalidade.");
}

}  // namespace
