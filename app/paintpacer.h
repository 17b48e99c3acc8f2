#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

// Lets a window repaint at most once per frame. A repaint asked for sooner is held back and
// done when the frame is due, so the last state always reaches the screen; every other event
// passes at once, so clicks are still handled as soon as they come. What the window holds back
// from its widgets between frames is handed to them in the step before each repaint.
class TPaintPacer : public QObject {
 public:
  explicit TPaintPacer(QWidget* window, int frameMs = 16);

  void SetEnabled(bool enabled) { enabled_ = enabled; }
  // Runs just before each repaint that goes ahead; what it changes is painted in that repaint.
  void SetBeforePaint(std::function<void()> beforePaint) { beforePaint_ = std::move(beforePaint); }
  // Asks for a repaint when the frame is due, so that the step before it runs; asking again
  // before that repaint costs nothing.
  void RequestFrame() {
    if (!frameRequested_) PostFrameRequest();
  }
  int HeldBack() const { return heldBack_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Release();
  void PostFrameRequest();

  QWidget* window_;
  int frameMs_;
  bool enabled_ = true;
  QElapsedTimer sinceLastPaint_;
  QTimer pending_;
  std::function<void()> beforePaint_;
  bool frameRequested_ = false;
  int heldBack_ = 0;
};
