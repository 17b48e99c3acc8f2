#include "progressbar.h"

#include <QStyleOptionProgressBar>

void TProgressBar::initStyleOption(QStyleOptionProgressBar* option) const {
  QProgressBar::initStyleOption(option);
  if (option->minimum == 0 && option->maximum == 0) {
    option->maximum = 1;
    option->progress = 0;
  }
}
