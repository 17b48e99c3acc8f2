#pragma once
#include <QProgressBar>

// The progress bar. Its range 0..0 shows an empty bar, not the busy animation. Its Position
// is kept here and handed to the widget only when the drawn bar would change, or on Sync():
// the widget checks every value it gets at a cost of a microsecond, which a walk of a million
// rows would pay a million times for a few hundred different pictures.
class TProgressBar : public QProgressBar {
 public:
  using QProgressBar::QProgressBar;

  int Position() const { return position_; }
  void SetPosition(int position);
  void SetMin(int min);
  void SetMax(int max);
  // The widget's value becomes the Position.
  void Sync();

 protected:
  void initStyleOption(QStyleOptionProgressBar* option) const override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  qint64 Drawn(int position) const;
  // The positions drawn as the widget's value is: a step inside them costs a comparison.
  void NoteSamePicture();
  int position_ = 0;
  int sameFrom_ = 0, sameTo_ = 0;  // [from, to); empty until first noted
};
