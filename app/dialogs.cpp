#include "dialogs.h"

#include <algorithm>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "application.h"

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
  // No parent: application-modal and centred on the screen, as the platform's dialogs are.
  QMessageBox box(icon, caption, text);
  SetSingleOk(box);
  ExecModal(box);
}

}  // namespace

void SetSingleOk(QMessageBox& box) {
  box.setStandardButtons(QMessageBox::Ok);
  QAbstractButton* ok = box.button(QMessageBox::Ok);
  ok->setText(QStringLiteral("OK"));
  ok->setIcon(QIcon());
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  // Ctrl+C copies the box as text, as the system's message boxes do.
  auto* copy = new QShortcut(QKeySequence::Copy, &box);
  QObject::connect(copy, &QShortcut::activated, &box, [&box] {
    const QString rule = QStringLiteral("---------------------------\n");
    QGuiApplication::clipboard()->setText(rule + box.windowTitle() + u'\n' + rule + box.text() +
                                          u'\n' + rule + QStringLiteral("OK\n") + rule);
  });
}

namespace {
// The boxes ExecModal has open that close while ending, innermost last.
std::vector<QDialog*> openBoxes;
// The windows that hold something back, in the order they were made.
std::vector<THoldsBack*> holders;
}  // namespace

THoldsBack::THoldsBack() { holders.push_back(this); }
THoldsBack::~THoldsBack() { holders.erase(std::find(holders.begin(), holders.end(), this)); }

int ExecModal(QDialog& box, TWhileEnding whileEnding) {
  // A box may open in the middle of a scan (a failing click handled inside it, a browse):
  // what the scan has found is on screen, in the window behind the box, before it opens.
  for (THoldsBack* holder : std::vector<THoldsBack*>(holders)) holder->ShowHeldBack();
  if (whileEnding == TWhileEnding::Waits) return box.exec();
  // While the application is ending, a box opens and closes at its first event, as if
  // cancelled, so a search that runs on after a close still finishes on its own.
  TApplication* app = TApplication::Instance();
  if (app && app->Terminated()) QTimer::singleShot(0, &box, [&box] { box.done(QMessageBox::Ok); });
  openBoxes.push_back(&box);
  const int result = box.exec();
  openBoxes.erase(std::find(openBoxes.begin(), openBoxes.end(), &box));
  return result;
}

void CloseModalBoxes() {
  for (QDialog* box : openBoxes) box->done(QMessageBox::Ok);
}

void ShowErrorDialog(const QString& text) {
  ShowBox(QMessageBox::Critical, QStringLiteral("Erro"), text);
}

void ShowMessage(const QString& text) { ShowBox(QMessageBox::NoIcon, ApplicationTitle(), text); }
