#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Lets a window repaint at most once per frame. A repaint asked for sooner is held back and
// done when the frame is due, so the last state always reaches the screen; every other event
// passes at once, so clicks are still handled as soon as they come.
class TPaintPacer : public QObject {
 public:
  explicit TPaintPacer(QWidget* window, int frameMs = 16);

  void SetEnabled(bool enabled) { enabled_ = enabled; }
  int HeldBack() const { return heldBack_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Release();

  QWidget* window_;
  int frameMs_;
  bool enabled_ = true;
  QElapsedTimer sinceLastPaint_;
  QTimer pending_;
  int heldBack_ = 0;
};
