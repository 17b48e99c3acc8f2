/*
 * Lets a path be typed or picked in a dialog, the text holding the result either way. Browse
 * starts from the name FileName reads out of the text and writes a confirmed choice back, quoted
 * if it holds a blank. Cancelling leaves the text and the remembered folder as they were.
 */
#include "filenameedit.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

#include "dialogs.h"
#include "filename.h"

TFilenameEdit::TFilenameEdit(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this)) {
  button_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setCursor(Qt::ArrowCursor);
  button_->setAutoRaise(false);
  connect(button_, &QToolButton::clicked, this, &TFilenameEdit::Browse);
  // Keeps typed text from running under the button.
  setTextMargins(0, 0, kButtonWidth, 0);
  PlaceButton();
}

QString TFilenameEdit::FileName() const {
  return QString::fromStdString(FileNameFromText(text().toStdString()));
}

void TFilenameEdit::PlaceButton() {
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  // With width 200 and frame 2, the button starts at x = 200 - 2 - 21 = 177.
  button_->setGeometry(width() - frame - kButtonWidth, frame, kButtonWidth, height() - 2 * frame);
}

void TFilenameEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceButton();
}

void TFilenameEdit::keyPressEvent(QKeyEvent* event) {
  // Alt must be the sole modifier; other combinations go to the line edit.
  if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) {
    Browse();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TFilenameEdit::Browse() {
  QFileDialog dialog(this, dialogTitle_);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);  // the file need not exist
  dialog.setNameFilter(filter_);
  if (!initialDir_.isEmpty()) dialog.setDirectory(initialDir_);
  const QString name = FileName();
  if (!name.isEmpty()) {
    const QFileInfo info(name);
    // The current name's folder, if it exists, overrides the remembered one.
    if (info.dir().exists()) dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
  const bool confirmed = ExecModal(dialog, TWhileEnding::Waits) == QDialog::Accepted &&
                         !dialog.selectedFiles().isEmpty();
  setFocus();
  if (!confirmed) return;
  const QString chosen = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
  // Unquoted, a not yet existing "/data/my db.fdb" would read back as "/data/my".
  setText(QString::fromStdString(TextForChosenPath(chosen.toStdString())));
  initialDir_ = QFileInfo(chosen).absolutePath();
}
