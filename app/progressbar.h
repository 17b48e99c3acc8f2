#pragma once
#include <QProgressBar>

// A progress bar whose range 0..0 shows an empty bar, not the busy animation.
class TProgressBar : public QProgressBar {
 public:
  using QProgressBar::QProgressBar;

 protected:
  void initStyleOption(QStyleOptionProgressBar* option) const override;
};
