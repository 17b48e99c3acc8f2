/*
 * Runs the real form against real Firebird databases and checks what the user would see: captions,
 * enabled controls, listed deletes, progress and message boxes. Each test builds a database,
 * connects through the file-name field and clicks the search button; the scan and its closing box
 * run inside that click, so results can be checked on the next line. What happens during a scan is
 * caught by a RowHook at a given row or by the watcher's OnBox. Further tests cover focus order,
 * the browse dialog and the pacing of repaints.
 */
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>
#include <string>

#include "app_fixture.h"
#include "form1.h"
#include "paintpacer.h"

namespace {

const QString kTitle = QStringLiteral("Firebird - Quenlith");
const QString kSuccess = QStringLiteral("Processo finalizado com sucesso.");
const QString kByUser = QStringLiteral("Processo finalizado pelo usuário.");
const QString kExpLau = QStringLiteral("EXP <-> LAU");
const QString kLauRes = QStringLiteral("LAU <-> RES");

// Master (1,1) (1,2) (2,1); LAU (1,2) (1,3) (2,1) (3,5); RES (1,3) twice, (4,4), (10,1), (9,2).
const Pairs kExp = {{1, 1}, {1, 2}, {2, 1}};
const Pairs kLau = {{1, 2}, {1, 3}, {2, 1}, {3, 5}};
const Pairs kRes = {{1, 3}, {1, 3}, {4, 4}, {10, 1}, {9, 2}};
// Pairs (1,2) and (2,1) of kLau are in kExp; (1,3) and (3,5) are not, which leaves these two
// lines.
const QStringList kExpLauLines = {
    "delete from LAU_LAUDO where PED_COD = 1 and EXP_COD = 3;",
    "delete from LAU_LAUDO where PED_COD = 3 and EXP_COD = 5;"};
// LAU is the master here, so (1,3) is no orphan although RES holds it twice. The order is that of
// the numbers, 4, 9, 10: not the insert order, where 10 comes before 9, nor a text order, where 10
// would come first.
const QStringList kLauResLines = {
    "delete from RES_RESULTADO where PED_COD = 4 and EXP_COD = 4;",
    "delete from RES_RESULTADO where PED_COD = 9 and EXP_COD = 2;",
    "delete from RES_RESULTADO where PED_COD = 10 and EXP_COD = 1;"};

// Gives each test its own folder, a shown form and a running watcher. TearDown destroys the form
// while the folder and the watcher still exist, so the form goes before the database files it may
// have open.
class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    form = std::make_unique<TForm1>();
    form->show();
    form->activateWindow();
    // QApplication::focusWidget() returns null while no window is active, so the focus checks
    // depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  void TearDown() override { form.reset(); }

  // Passing nullptr for a list leaves that table out, which is how a failing search is provoked;
  // an empty list creates the table without rows. The name must be new within the test, since
  // create database refuses an existing file.
  QString Db(const QString& name, const Pairs* exp = &kExp, const Pairs* lau = &kLau,
             const Pairs* res = &kRes) {
    const QString path = tmp.filePath(name);
    MakeDatabase(path, Schema(exp, lau, res));
    return path;
  }
  void Connect(const QString& path) {
    form->fnDatabase->setText(path);
    ClickConectar(*form);
    // The last box usually holds the reason for a failed connect, so its text goes into the
    // failure message.
    ASSERT_TRUE(form->DB.Connected()) << (watch.Boxes.empty() ? "" : watch.Boxes.back().Text.toStdString());
  }
  void Search(const QString& relation) {
    ChooseRelation(*form, relation);
    ClickProcurar(*form);
  }
  // The five controls that follow the connection: enabled while connected, disabled otherwise.
  // All() builds a vector of the same length, so the two can be compared whole.
  std::vector<bool> FiveEnabled() const {
    return {form->lbRelacao->isEnabled(), form->cbRelacao->isEnabled(),
            form->btnProcurar->isEnabled(), form->lbStatus->isEnabled(),
            form->mResultado->isEnabled()};
  }
  static std::vector<bool> All(bool v) { return std::vector<bool>(5, v); }
  void ExpectBox(std::size_t i, const QString& title, const QString& text,
                 QMessageBox::Icon icon) const {
    ASSERT_LT(i, watch.Boxes.size());
    EXPECT_EQ(watch.Boxes[i].Title, title);
    EXPECT_EQ(watch.Boxes[i].Text, text);
    EXPECT_EQ(watch.Boxes[i].Icon, icon);
    EXPECT_EQ(watch.Boxes[i].Buttons, QStringList{"OK"});
  }
  QWidget* TabFrom(QWidget* w) {
    QTest::keyClick(w, Qt::Key_Tab);
    return QApplication::focusWidget();
  }

  QTemporaryDir tmp;
  // Held by pointer so that a test can destroy the form and start with a new one.
  std::unique_ptr<TForm1> form;
  // Built with the fixture, before SetUp makes the form, so it is already polling when the first
  // box can open.
  ModalWatcher watch;
};

TEST_F(Window, StartsInItsStoredState) {
  TForm1& f = *form;
  EXPECT_EQ(f.windowTitle(), kTitle);
  // Size, minimum and maximum are equal, so the window cannot be resized.
  EXPECT_EQ(f.size(), QSize(425, 437));
  EXPECT_EQ(f.minimumSize(), QSize(425, 437));
  EXPECT_EQ(f.maximumSize(), QSize(425, 437));
  EXPECT_TRUE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(f.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(f.font().pointSize(), 8);

  // Labels keep their place and size themselves to their text.
  EXPECT_EQ(f.Label1->pos(), QPoint(16, 6));
  EXPECT_EQ(f.lbRelacao->pos(), QPoint(16, 54));
  EXPECT_EQ(f.lbStatus->pos(), QPoint(16, 104));
  for (QLabel* l : std::initializer_list<QLabel*>{f.Label1, f.lbRelacao, f.lbStatus})
    EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString();
  EXPECT_EQ(f.mResultado->geometry(), QRect(16, 152, 395, 257));
  EXPECT_EQ(f.btnProcurar->geometry(), QRect(168, 68, 75, 25));
  EXPECT_EQ(f.ProgressBar1->geometry(), QRect(16, 120, 395, 17));
  EXPECT_EQ(f.btnConectar->geometry(), QRect(338, 21, 75, 25));
  EXPECT_EQ(f.fnDatabase->geometry(), QRect(16, 26, 321, 21));
  EXPECT_EQ(f.cbRelacao->geometry(), QRect(16, 72, 150, 21));

  EXPECT_EQ(f.Label1->text(), "Banco de dados");
  EXPECT_EQ(f.lbRelacao->text(), QStringLiteral("Relação"));
  EXPECT_EQ(f.lbStatus->text(), "Status");
  EXPECT_EQ(f.btnProcurar->text(), "Procurar");
  EXPECT_EQ(f.btnConectar->text(), "Conectar");
  EXPECT_TRUE(f.fnDatabase->text().isEmpty());
  EXPECT_TRUE(f.mResultado->toPlainText().isEmpty());
  EXPECT_EQ(FiveEnabled(), All(false));
  for (QWidget* w : std::initializer_list<QWidget*>{f.Label1, f.fnDatabase, f.btnConectar, f.ProgressBar1})
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

  EXPECT_FALSE(f.cbRelacao->isEditable());
  ASSERT_EQ(f.cbRelacao->count(), 2);
  EXPECT_EQ(f.cbRelacao->itemText(0), kExpLau);
  EXPECT_EQ(f.cbRelacao->itemText(1), kLauRes);
  // No relation is preselected; a search in this state is refused, as
  // SearchWithoutARelationIsRefused checks.
  EXPECT_EQ(f.cbRelacao->currentIndex(), -1);
  EXPECT_TRUE(f.cbRelacao->currentText().isEmpty());

  EXPECT_EQ(f.ProgressBar1->orientation(), Qt::Horizontal);
  EXPECT_EQ(f.ProgressBar1->minimum(), 0);
  EXPECT_EQ(f.ProgressBar1->maximum(), 100);
  EXPECT_EQ(f.ProgressBar1->value(), 0);
  EXPECT_EQ(f.ProgressBar1->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(f.mResultado->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(f.mResultado->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(f.mResultado->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(f.mResultado->isReadOnly());

  EXPECT_EQ(f.fnDatabase->Button()->width(), 21);
  // right() is x + width - 1, so being less than the field's width means the button lies wholly
  // inside it.
  EXPECT_EQ(f.fnDatabase->Button()->geometry().right() < f.fnDatabase->width(), true);
  EXPECT_EQ(f.fnDatabase->filter(), "All files (*.fdb)");
  EXPECT_FALSE(f.DB.Connected());
  EXPECT_FALSE(f.Running);

  // Focus starts in the file-name field; Tab goes only to the connect button and back.
  EXPECT_EQ(QApplication::focusWidget(), f.fnDatabase);
  // Tab skips disabled controls, so the two enabled ones form the whole ring until a connection
  // exists.
  EXPECT_EQ(TabFrom(f.fnDatabase), f.btnConectar);
  EXPECT_EQ(TabFrom(f.btnConectar), f.fnDatabase);
}

TEST_F(Window, TabOrderWhileConnected) {
  Connect(Db("a.fdb"));
  TForm1& f = *form;
  // Set explicitly, so the walk does not depend on where the connecting click left the focus.
  f.fnDatabase->setFocus();
  EXPECT_EQ(TabFrom(f.fnDatabase), f.btnConectar);
  EXPECT_EQ(TabFrom(f.btnConectar), f.mResultado);
  EXPECT_EQ(TabFrom(f.mResultado), f.btnProcurar);
  EXPECT_EQ(TabFrom(f.btnProcurar), f.cbRelacao);
  // Closes the ring: with the connection open, five controls take the focus in turn and the last
  // leads back to the first.
  EXPECT_EQ(TabFrom(f.cbRelacao), f.fnDatabase);
  EXPECT_TRUE(f.mResultado->toPlainText().isEmpty());  // Tab moved on, typed nothing
}

TEST_F(Window, ConnectWithAnEmptyFieldIsReported) {
  ClickConectar(*form);
  ASSERT_EQ(watch.Boxes.size(), 1u);
  // The same message without its full stop is a case in the ErrorReportText test; the report adds
  // it.
  ExpectBox(0, kTitle, QStringLiteral("Database name não definido."), QMessageBox::Critical);
  EXPECT_EQ(form->btnConectar->text(), "Conectar");
  EXPECT_EQ(FiveEnabled(), All(false));
  EXPECT_FALSE(form->DB.Connected());
}

TEST_F(Window, ConnectAndDisconnectFollowTheConnection) {
  const QString path = Db("a.fdb");
  // Leading blanks: the text names no file, so its first word is read.
  form->fnDatabase->setText("  " + path + " ignored");
  ClickConectar(*form);
  EXPECT_TRUE(watch.Boxes.empty());
  EXPECT_TRUE(form->DB.Connected());
  // Neither the leading blanks nor the word after the path reach the database name.
  EXPECT_EQ(form->DB.DatabaseName(), path.toStdString());
  EXPECT_EQ(form->btnConectar->text(), "Desconectar");
  EXPECT_EQ(FiveEnabled(), All(true));

  ClickConectar(*form);
  EXPECT_FALSE(form->DB.Connected());
  EXPECT_EQ(form->btnConectar->text(), "Conectar");
  EXPECT_EQ(FiveEnabled(), All(false));

  // A name that leads to no database: the client's message, still disconnected.
  form->fnDatabase->setText(tmp.filePath("missing.fdb"));
  ClickConectar(*form);
  ASSERT_EQ(watch.Boxes.size(), 1u);
  EXPECT_EQ(watch.Boxes[0].Title, kTitle);
  EXPECT_EQ(watch.Boxes[0].Icon, QMessageBox::Critical);
  // The wording belongs to the Firebird client, so the test asks just for some text.
  EXPECT_FALSE(watch.Boxes[0].Text.isEmpty());
  EXPECT_EQ(form->btnConectar->text(), "Conectar");
  EXPECT_EQ(FiveEnabled(), All(false));
}

TEST_F(Window, SearchWithoutARelationIsRefused) {
  Connect(Db("a.fdb"));
  ClickProcurar(*form);
  ASSERT_EQ(watch.Boxes.size(), 1u);
  // A refusal has its own title, "Erro", unlike the failure reports, which carry the window's
  // title.
  ExpectBox(0, "Erro", QStringLiteral("É preciso informar a relação."), QMessageBox::Critical);
  EXPECT_EQ(form->btnProcurar->text(), "Procurar");
  // Running must stay false here, or the next click would be taken as a cancel instead of a new
  // search.
  EXPECT_FALSE(form->Running);
  EXPECT_TRUE(ResultLines(*form).isEmpty());
  EXPECT_EQ(form->lbStatus->text(), "Status");
}

TEST_F(Window, SearchesOfBothRelationsKeepTheirResultsAcrossReconnects) {
  Connect(Db("a.fdb"));
  QString captionDuringWalk;
  bool runningDuringWalk = false;
  // Row 1 is reached inside the click made by Search, so these values come from the middle of the
  // walk. The captured locals outlive it because Search returns first.
  RowHook hook(*form, 1, [&] {
    captionDuringWalk = form->btnProcurar->text();
    runningDuringWalk = form->Running;
  });
  QString captionAtEndMessage;
  watch.OnBox = [&](const BoxSeen&) { captionAtEndMessage = form->btnProcurar->text(); };

  Search(kExpLau);
  ASSERT_EQ(watch.Boxes.size(), 1u);
  ExpectBox(0, kTitle, kSuccess, QMessageBox::NoIcon);
  EXPECT_EQ(captionDuringWalk, "Cancelar");
  EXPECT_TRUE(runningDuringWalk);
  // The button is still "Cancelar" while the closing message is open; it goes back to "Procurar"
  // once the box is closed.
  EXPECT_EQ(captionAtEndMessage, "Cancelar");
  EXPECT_EQ(form->btnProcurar->text(), "Procurar");
  EXPECT_FALSE(form->Running);
  EXPECT_EQ(ResultLines(*form), kExpLauLines);
  // Four LAU pairs give four rows, and the last one is 4 of 4, hence 100%.
  EXPECT_EQ(form->lbStatus->text(), "Analisando item 4 de 4    100%");
  EXPECT_EQ(form->ProgressBar1->value(), 4);
  EXPECT_EQ(form->ProgressBar1->maximum(), 4);
  EXPECT_FALSE(form->cdsMAS.Active());
  EXPECT_FALSE(form->cdsDET.Active());

  Search(kLauRes);
  ExpectBox(1, kTitle, kSuccess, QMessageBox::NoIcon);
  // A search appends to the list instead of clearing it: two lines from the first relation, then
  // three from the second.
  EXPECT_EQ(ResultLines(*form), kExpLauLines + kLauResLines);
  EXPECT_EQ(form->lbStatus->text(), "Analisando item 4 de 4    100%");  // 4 distinct RES pairs

  // Disconnect and connect again: the list, the status line, the bar and the choice stay.
  ClickConectar(*form);
  EXPECT_EQ(ResultLines(*form), kExpLauLines + kLauResLines);
  EXPECT_EQ(form->lbStatus->text(), "Analisando item 4 de 4    100%");
  EXPECT_EQ(form->ProgressBar1->value(), 4);
  EXPECT_EQ(form->cbRelacao->currentText(), kLauRes);
  ClickConectar(*form);
  ASSERT_TRUE(form->DB.Connected());
  Search(kExpLau);
  // The form kept its list through the reconnect, so the third search brings it to 2 + 3 + 2 = 7
  // lines.
  EXPECT_EQ(ResultLines(*form), kExpLauLines + kLauResLines + kExpLauLines);
  EXPECT_EQ(watch.Boxes.size(), 3u);
}

TEST_F(Window, EmptyDetailTableEndsWithSuccessAndNothingListed) {
  const Pairs none;
  Connect(Db("a.fdb", &kExp, &none, &kRes));
  Search(kExpLau);
  ASSERT_EQ(watch.Boxes.size(), 1u);
  ExpectBox(0, kTitle, kSuccess, QMessageBox::NoIcon);
  EXPECT_TRUE(ResultLines(*form).isEmpty());
  // With no row to analyse the status line keeps its first text, while the bar's range has already
  // become 0 to 0.
  EXPECT_EQ(form->lbStatus->text(), "Status");
  EXPECT_EQ(form->ProgressBar1->value(), 0);
  EXPECT_EQ(form->ProgressBar1->minimum(), 0);
  EXPECT_EQ(form->ProgressBar1->maximum(), 0);
}

// Six LAU pairs; in key order rows 3, 4 and 6 are orphans.
const Pairs kSixLau = {{1, 1}, {1, 3}, {1, 4}, {2, 1}, {5, 5}, {1, 2}};
// Sorted by key the pairs are (1,1) (1,2) (1,3) (1,4) (2,1) (5,5). The first two and (2,1) have
// their master in kExp, so rows 3, 4 and 6 remain.
const QStringList kSixLines = {"delete from LAU_LAUDO where PED_COD = 1 and EXP_COD = 3;",
                               "delete from LAU_LAUDO where PED_COD = 1 and EXP_COD = 4;",
                               "delete from LAU_LAUDO where PED_COD = 5 and EXP_COD = 5;"};

// A cancel takes effect after the current row. Cancelled at row 3, an orphan, the scan still lists
// it and stops with one line; cancelled at row 6, the last, it lists all three lines yet still
// reports an end by the user.
TEST_F(Window, CancelDuringARowFinishesThatRowOnly) {
  struct Case {
    int row;
    int lines;
  };
  for (const Case c : {Case{3, 1}, Case{6, 3}}) {
    SCOPED_TRACE(c.row);
    // Each case gets a new form, because list, bar and status line would otherwise carry over from
    // the case before.
    form.reset();
    form = std::make_unique<TForm1>();
    form->show();
    watch.Boxes.clear();
    // Both cases share one temporary folder, so the row number keeps the file names apart.
    Connect(Db(QStringLiteral("cancel%1.fdb").arg(c.row), &kExp, &kSixLau, &kRes));
    QString captionAfterCancel;
    // -1 means the hook did not get this far; the expected 0 means that neither click had opened a
    // box.
    int secondClickBoxes = -1;
    RowHook hook(*form, c.row, [&] {
      ClickProcurar(*form);
      captionAfterCancel = form->btnProcurar->text();
      // A click while the cancelled scan finishes its row starts nothing.
      ClickProcurar(*form);
      secondClickBoxes = static_cast<int>(watch.Boxes.size());
    });
    Search(kExpLau);
    EXPECT_TRUE(hook.Fired());
    EXPECT_EQ(captionAfterCancel, "Procurar");
    EXPECT_EQ(secondClickBoxes, 0);
    ASSERT_EQ(watch.Boxes.size(), 1u);
    ExpectBox(0, kTitle, kByUser, QMessageBox::NoIcon);
    EXPECT_EQ(ResultLines(*form), kSixLines.mid(0, c.lines));
    // The bar stands at the cancelled row itself, not the one before, which shows that the row was
    // completed.
    EXPECT_EQ(form->ProgressBar1->value(), c.row);
    EXPECT_TRUE(form->lbStatus->text().startsWith(QStringLiteral("Analisando item %1 de 6").arg(c.row)));
    EXPECT_EQ(form->btnProcurar->text(), "Procurar");
    EXPECT_FALSE(form->Running);
    EXPECT_FALSE(form->cdsMAS.Active());
    EXPECT_FALSE(form->cdsDET.Active());
  }
}

// The connection is closed at row 2 of 6, yet rows 3, 4 and 6 are still found and listed, so the
// walk does not need the open connection. It ends with the normal success message, not as a
// cancel.
TEST_F(Window, DisconnectDuringTheWalkLetsItRunToItsEnd) {
  Connect(Db("a.fdb", &kExp, &kSixLau, &kRes));
  std::vector<bool> enabledAfter;
  QString searchCaption;
  RowHook hook(*form, 2, [&] {
    ClickConectar(*form);
    enabledAfter = FiveEnabled();
    searchCaption = form->btnProcurar->text();
  });
  Search(kExpLau);
  EXPECT_EQ(enabledAfter, All(false));
  // Disconnecting disables the search button but leaves its caption, since the scan is still
  // running.
  EXPECT_EQ(searchCaption, "Cancelar");
  ASSERT_EQ(watch.Boxes.size(), 1u);
  ExpectBox(0, kTitle, kSuccess, QMessageBox::NoIcon);
  EXPECT_EQ(ResultLines(*form), kSixLines);  // appended to the disabled list too
  EXPECT_EQ(form->ProgressBar1->value(), 6);
  EXPECT_FALSE(form->DB.Connected());
  EXPECT_EQ(form->btnConectar->text(), "Conectar");
  EXPECT_EQ(form->btnProcurar->text(), "Procurar");

  // The field still holds the path, so this click connects again; the controls come back and the
  // list is unchanged.
  ClickConectar(*form);
  EXPECT_EQ(FiveEnabled(), All(true));
  EXPECT_EQ(ResultLines(*form), kSixLines);
}

// The failing click is made inside the scan's own click. Its error must be reported where it
// happens and must not unwind the scan, which would then lose row 6.
TEST_F(Window, FailureOfANestedClickIsReportedAndTheWalkGoesOn) {
  Connect(Db("a.fdb", &kExp, &kSixLau, &kRes));
  RowHook hook(*form, 5, [&] {
    ClickConectar(*form);  // disconnect
    form->fnDatabase->clear();
    ClickConectar(*form);  // fails: no name
  });
  // The window behind the report shows everything found so far: rows 3 and 4 are orphans.
  QStringList linesAtReport;
  int barAtReport = -1;
  QString statusAtReport;
  watch.OnBox = [&](const BoxSeen&) {
    // OnBox also runs for the closing message; this guard keeps the values taken at the first box.
    if (barAtReport >= 0) return;
    linesAtReport = ResultLines(*form);
    barAtReport = form->ProgressBar1->value();
    statusAtReport = form->lbStatus->text();
  };
  Search(kExpLau);
  ASSERT_EQ(watch.Boxes.size(), 2u);
  ExpectBox(0, kTitle, QStringLiteral("Database name não definido."), QMessageBox::Critical);
  EXPECT_EQ(linesAtReport, kSixLines.mid(0, 2));
  // The status line names a row when its analysis starts, and the bar moves when it is done:
  // during row 5 the bar is at 4. The percentage is cut, not rounded up: 5 of 6 is 83.3, shown as
  // 83.
  EXPECT_EQ(barAtReport, 4);
  EXPECT_EQ(statusAtReport, "Analisando item 5 de 6    83%");
  ExpectBox(1, kTitle, kSuccess, QMessageBox::NoIcon);
  EXPECT_EQ(ResultLines(*form), kSixLines);
  EXPECT_EQ(form->ProgressBar1->value(), 6);
}

// After a failed search the form stays in its running state, with "Cancelar" on the button. The
// next click just resets it, without a box, and the one after that starts a search.
TEST_F(Window, FailedSearchNeedsOneClickToResetAndTheNextStartsASearch) {
  Connect(Db("a.fdb", &kExp, &kLau, nullptr));  // no RES_RESULTADO
  Search(kLauRes);
  ASSERT_EQ(watch.Boxes.size(), 1u);
  // Refers into Boxes, where a later box may move the elements, so it is used just until the next
  // search.
  const BoxSeen& report = watch.Boxes[0];
  EXPECT_EQ(report.Title, kTitle);
  EXPECT_EQ(report.Icon, QMessageBox::Critical);
  EXPECT_TRUE(report.Text.contains("RES_RESULTADO")) << report.Text.toStdString();
  EXPECT_TRUE(report.Text.endsWith('.'));
  EXPECT_EQ(form->btnProcurar->text(), "Cancelar");
  EXPECT_TRUE(form->Running);
  EXPECT_TRUE(ResultLines(*form).isEmpty());
  // Both data sets are closed even though the search failed while its state stayed at running.
  EXPECT_FALSE(form->cdsMAS.Active());
  EXPECT_FALSE(form->cdsDET.Active());

  ClickProcurar(*form);
  EXPECT_EQ(watch.Boxes.size(), 1u);
  EXPECT_EQ(form->btnProcurar->text(), "Procurar");
  EXPECT_FALSE(form->Running);

  Search(kExpLau);
  ASSERT_EQ(watch.Boxes.size(), 2u);
  ExpectBox(1, kTitle, kSuccess, QMessageBox::NoIcon);
  EXPECT_EQ(ResultLines(*form), kExpLauLines);
}

// The program runs on Qt's own UNIX event dispatcher, not glib's; so do these tests, the
// browse dialog's and the session manager's quit among them.
TEST(EventLoop, IsQtsOwnUnixDispatcherAsInTheProgram) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  ASSERT_NE(dispatcher, nullptr);
  EXPECT_TRUE(dispatcher->inherits("QEventDispatcherUNIX")) << dispatcher->metaObject()->className();
}

TEST_F(Window, BrowseWritesAPathWithABlankQuotedAndConnectsToIt) {
  QDir(tmp.path()).mkdir(QStringLiteral("pasta com espaço"));
  const QString path = Db(QStringLiteral("pasta com espaço/base.fdb"));
  const QString plain = Db(QStringLiteral("plain.fdb"));
  QString title, startDir;
  QStringList filters;
  // The handler captures choose and accept by reference, so changing them later steers the next
  // dialogs without a new handler.
  QString choose = path;
  bool accept = true;
  watch.OnOtherModal = [&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (!dialog) return;
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    startDir = dialog->directory().absolutePath();
    if (!accept) {
      // The dialog must be closed on this path too: the click or key press that opened it returns
      // only afterwards.
      dialog->reject();
      return;
    }
    dialog->selectFile(choose);
    // accept is a protected slot of QFileDialog, so it is called by name; the direct connection
    // runs it before invokeMethod returns.
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  };
  // Takes the focus off the field, so that the check below shows the browse button bringing it
  // back.
  form->btnConectar->setFocus();
  QTest::mouseClick(form->fnDatabase->Button(), Qt::LeftButton);
  EXPECT_EQ(title, "Browse");
  EXPECT_EQ(filters, QStringList{"All files (*.fdb)"});
  EXPECT_EQ(form->fnDatabase->text(), '"' + path + '"');
  EXPECT_EQ(form->focusWidget(), form->fnDatabase);
  ClickConectar(*form);
  EXPECT_TRUE(watch.Boxes.empty());
  EXPECT_TRUE(form->DB.Connected());
  // The quotes are part of the field's text, not of the name used to connect.
  EXPECT_EQ(form->DB.DatabaseName(), path.toStdString());

  // Alt+Down starts in the current name's folder; a cancel keeps the text.
  accept = false;
  form->btnConectar->setFocus();
  QTest::keyClick(form->fnDatabase, Qt::Key_Down, Qt::AltModifier);
  // The field holds a quoted path at this point, so the start folder shows that the quotes are
  // removed before the folder is derived.
  EXPECT_EQ(startDir, QFileInfo(path).absolutePath());
  EXPECT_EQ(form->fnDatabase->text(), '"' + path + '"');
  EXPECT_EQ(form->focusWidget(), form->fnDatabase);

  // A path without a blank is written as it is.
  accept = true;
  choose = plain;
  QTest::keyClick(form->fnDatabase, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(form->fnDatabase->text(), plain);
  // Editing the field while connected changes nothing until the next connect.
  EXPECT_EQ(form->DB.DatabaseName(), path.toStdString());
}

// Either way the status line changes, by a widget's own repaint request or by the scan's
// caption, which the window hands to the label just before a frame paints.
TEST_F(Window, RepaintsArePacedAndTheLastStateIsPainted) {
  struct Way {
    const char* name;
    std::function<void(TForm1&, int)> set;
  };
  const Way ways[] = {
      {"setText", [](TForm1& f, int i) { f.lbStatus->setText(QStringLiteral("a%1").arg(i)); }},
      {"scan's caption", [](TForm1& f, int i) { f.SetStatusCaption("b" + std::to_string(i)); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    QStringList painted;
    // Records the label's text at each paint event. The filter runs before the label handles the
    // event, and returning false lets the painting go on.
    struct Spy : QObject {
      QStringList& painted;
      explicit Spy(QStringList& p) : painted(p) {}
      bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted << static_cast<QLabel*>(o)->text();
        return false;
      }
    } spy(painted);
    form->lbStatus->installEventFilter(&spy);
    // Both ways use the same form and its one counter, so the increase is measured from here.
    const int before = form->PaintPacer()->HeldBack();
    for (int i = 1; i <= 200; ++i) {
      way.set(*form, i);
      // Events are processed after each change to give it the chance to paint. Without this Qt
      // would merge the 200 updates by itself, and a low paint count would prove nothing about the
      // pacer.
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
    }
    // Caption() rather than text(): a caption set by the scan may not have reached the label yet.
    const QString last = form->lbStatus->Caption();
    EXPECT_TRUE(last.endsWith("200")) << last.toStdString();
    EXPECT_GT(form->PaintPacer()->HeldBack(), before);
    // A held-back repaint comes later, so the test waits until the newest text is also the last
    // one painted. Dropping the final repaint would leave an old status on the screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !painted.isEmpty() && painted.back() == last; }))
        << painted.join(' ').toStdString();
    // Fewer paints than the 200 changes: some intermediate texts were skipped.
    EXPECT_LT(painted.size(), 200);
    form->lbStatus->removeEventFilter(&spy);
  }
}

}  // namespace
