#include "progressbar.h"

#include <algorithm>

#include <QStyleOptionProgressBar>

void TProgressBar::initStyleOption(QStyleOptionProgressBar* option) const {
  QProgressBar::initStyleOption(option);
  if (option->minimum == 0 && option->maximum == 0) {
    option->maximum = 1;
    option->progress = 0;
  }
}

// How far the bar is drawn for a position, in pixels.
qint64 TProgressBar::Drawn(int position) const {
  const qint64 span = qint64(maximum()) - minimum();
  if (span <= 0) return 0;
  return (qint64(position) - minimum()) * std::max(1, width()) / span;
}

void TProgressBar::SetPosition(int position) {
  position = std::clamp(position, minimum(), maximum());
  const bool redraw = Drawn(position) != Drawn(value());
  position_ = position;
  if (redraw) setValue(position_);
}

// A new range keeps the Position, brought inside it, and shows it at once; the widget's own
// value may lag behind the Position and is never read back.
void TProgressBar::SetMin(int min) {
  setMinimum(min);
  position_ = std::clamp(position_, minimum(), maximum());
  setValue(position_);
}

void TProgressBar::SetMax(int max) {
  setMaximum(max);
  position_ = std::clamp(position_, minimum(), maximum());
  setValue(position_);
}

void TProgressBar::Sync() {
  if (value() != position_) setValue(position_);
}
