#include "statuslabel.h"

QString TStatusLabel::Caption() const { return held_ ? QString::fromStdString(newest_) : text(); }

void TStatusLabel::Sync() {
  if (!held_) return;
  held_ = false;
  const QString caption = QString::fromStdString(newest_);
  const bool sameLength = caption.size() == text().size();
  setText(caption);
  // The label sizes itself to its text. From row to row the status text changes only in
  // digits, which are all of one width in the window's font, so it is resized only when the
  // length changes; a fixed size also spares each text change a layout request to the window.
  if (!sameLength) setFixedSize(sizeHint());
}
