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

void TProgressBar::NoteSamePicture() {
  const qint64 span = qint64(maximum()) - minimum();
  const qint64 width = std::max(1, this->width());
  if (value() < minimum()) {  // the widget's "no value yet"
    sameFrom_ = sameTo_ = 0;
    return;
  }
  if (span <= 0) {
    sameFrom_ = minimum();
    sameTo_ = maximum() + 1;
    return;
  }
  // Drawn(p) = (p - min) * width / span, rounded down: the first position drawn d pixels wide
  // is min + ceil(d * span / width).
  const qint64 drawn = Drawn(value());
  auto firstDrawn = [&](qint64 d) { return minimum() + (d * span + width - 1) / width; };
  sameFrom_ = static_cast<int>(firstDrawn(drawn));
  sameTo_ = static_cast<int>(std::min<qint64>(firstDrawn(drawn + 1), qint64(maximum()) + 1));
}

void TProgressBar::SetPosition(int position) {
  if (position >= sameFrom_ && position < sameTo_) {
    position_ = position;
    return;
  }
  position = std::clamp(position, minimum(), maximum());
  const bool redraw = Drawn(position) != Drawn(value());
  position_ = position;
  if (redraw) setValue(position_);
  NoteSamePicture();
}

void TProgressBar::resizeEvent(QResizeEvent* event) {
  QProgressBar::resizeEvent(event);
  NoteSamePicture();
}

// A new range keeps the Position, brought inside it, and shows it at once; the widget's own
// value may lag behind the Position and is never read back.
void TProgressBar::SetMin(int min) {
  setMinimum(min);
  position_ = std::clamp(position_, minimum(), maximum());
  setValue(position_);
  NoteSamePicture();
}

void TProgressBar::SetMax(int max) {
  setMaximum(max);
  position_ = std::clamp(position_, minimum(), maximum());
  setValue(position_);
  NoteSamePicture();
}

void TProgressBar::Sync() {
  if (value() != position_) setValue(position_);
  NoteSamePicture();
}
