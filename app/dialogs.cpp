#include "dialogs.h"

#include <QMessageBox>
#include <QPushButton>

#include "application.h"

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
  // No parent: application-modal and centred on the screen, as the platform's dialogs are.
  QMessageBox box(icon, caption, text, QMessageBox::Ok);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  ExecModal(box);
}

}  // namespace

int ExecModal(QMessageBox& box) { return box.exec(); }

void ShowErrorDialog(const QString& text) {
  ShowBox(QMessageBox::Critical, QStringLiteral("Erro"), text);
}

void ShowMessage(const QString& text) { ShowBox(QMessageBox::NoIcon, ApplicationTitle(), text); }
