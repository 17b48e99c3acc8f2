#include "paintpacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

TPaintPacer::TPaintPacer(QWidget* window, int frameMs)
    : QObject(window), window_(window), frameMs_(frameMs) {
  pending_.setSingleShot(true);
  pending_.setTimerType(Qt::PreciseTimer);
  connect(&pending_, &QTimer::timeout, this, &TPaintPacer::Release);
  window_->installEventFilter(this);
}

bool TPaintPacer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || event->type() != QEvent::UpdateRequest) return false;
  if (!enabled_ || !sinceLastPaint_.isValid() || sinceLastPaint_.elapsed() >= frameMs_) {
    sinceLastPaint_.start();
    pending_.stop();
    frameRequested_ = false;
    // Marked dirty here, before the window's repaint manager syncs, it is painted now.
    if (beforePaint_) beforePaint_();
    return false;
  }
  // Held back: the dirty region stays marked, and Qt posts no new request while it is, so we
  // post one ourselves once the frame is due.
  ++heldBack_;
  if (!pending_.isActive())
    pending_.start(std::max<qint64>(0, frameMs_ - sinceLastPaint_.elapsed()));
  return true;
}

void TPaintPacer::Release() {
  QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

void TPaintPacer::PostFrameRequest() {
  frameRequested_ = true;
  QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
