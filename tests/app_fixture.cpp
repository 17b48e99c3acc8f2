/*
 * Drives the window's tests from outside: databases are made by piping scripts into isql-fb, and
 * the form is worked by simulated clicks. A click returns only after the form's handler ends, so
 * whatever must happen in between comes from timers: ModalWatcher closes boxes that would
 * otherwise block the click, and RowHook acts in the middle of a scan. Both need the form to
 * process events while it is busy.
 */
#include "app_fixture.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <sstream>
#include <stdexcept>

#include "form1.h"

void MakeDatabase(const QString& path, const std::string& statements) {
  QProcess isql;
  // With -b isql-fb stops at the first failing statement and exits with a non-zero code, which the
  // check below turns into an exception.
  isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b")});
  if (!isql.waitForStarted()) throw std::runtime_error("isql-fb does not start");
  const std::string script = "create database '" + path.toStdString() + "' user 'SYSDBA';\n" +
                             statements + "\ncommit;\n";
  isql.write(script.data(), static_cast<qint64>(script.size()));
  // End of input is what makes isql-fb finish; with the channel open it would wait for more
  // statements.
  isql.closeWriteChannel();
  isql.waitForFinished(60000);
  if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
    throw std::runtime_error("isql-fb failed: " + isql.readAllStandardError().toStdString() +
                             isql.readAllStandardOutput().toStdString());
}

std::string Schema(const Pairs* exp, const Pairs* lau, const Pairs* res) {
  std::ostringstream s;
  auto table = [&s](const char* name, const Pairs* pairs) {
    if (!pairs) return;
    // The table is committed before the inserts that name it.
    s << "create table " << name << " (PED_COD integer, EXP_COD integer);\ncommit;\n";
    for (const auto& [p, e] : *pairs)
      s << "insert into " << name << " values (" << p << ", " << e << ");\n";
  };
  table("EXP_EXAMESPEDIDOS", exp);
  table("LAU_LAUDO", lau);
  table("RES_RESULTADO", res);
  return s.str();
}

ModalWatcher::ModalWatcher() {
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, &ModalWatcher::Poll);
  timer_.start();
}

void ModalWatcher::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return;
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    BoxSeen seen{box->windowTitle(), box->text(), box->icon(), {}};
    for (QAbstractButton* b : box->buttons()) seen.Buttons << b->text();
    // Recorded before OnBox runs, so a callback already finds this box in Boxes.
    Boxes.push_back(seen);
    if (OnBox) OnBox(seen);
    if (QAbstractButton* ok = box->buttons().value(0)) QTest::mouseClick(ok, Qt::LeftButton);
    return;
  }
  if (OnOtherModal) OnOtherModal(modal);
}

RowHook::RowHook(TForm1& form, int row, std::function<void()> action)
    : form_(form),
      prefix_(QStringLiteral("Analisando item %1 de ").arg(row)),
      action_(std::move(action)) {
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (fired_ || !form_.lbStatus->Caption().startsWith(prefix_)) return;
    // Disarmed before the action, which may process events itself and let the timer fire again.
    fired_ = true;
    timer_.stop();
    action_();
  });
  timer_.start();
}

QStringList ResultLines(const TForm1& form) {
  const QString text = form.mResultado->toPlainText();
  if (text.isEmpty()) return {};
  return text.split(u'\n');
}

void ClickConectar(TForm1& form) { QTest::mouseClick(form.btnConectar, Qt::LeftButton); }
void ClickProcurar(TForm1& form) { QTest::mouseClick(form.btnProcurar, Qt::LeftButton); }

void ChooseRelation(TForm1& form, const QString& label) {
  // An unknown label gives index -1, which leaves no relation chosen.
  form.cbRelacao->setCurrentIndex(form.cbRelacao->findText(label));
}
