#include "dialogs.h"

#include <QMessageBox>
#include <QPushButton>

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
}

int ExecModal(QMessageBox& box) { return box.exec(); }

void ShowErrorDialog(const QString& text) {
  ShowBox(QMessageBox::Critical, QStringLiteral("Erro"), text);
}

void ShowMessage(const QString& text) { ShowBox(QMessageBox::NoIcon, ApplicationTitle(), text); }
