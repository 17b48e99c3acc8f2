// Clicks on the X display as a user's mouse does, through the XTEST extension on a connection of
// its own, so the click reaches the program by the same road as a real one: the X server, the
// program's X connection and its event loop.
#pragma once
#include <chrono>

struct _XDisplay;

namespace bench {

class TXClicker {
 public:
  TXClicker();  // connects to $DISPLAY
  ~TXClicker();
  TXClicker(const TXClicker&) = delete;
  TXClicker& operator=(const TXClicker&) = delete;

  // Moves the pointer to the screen point and waits until the server has done it.
  void MoveTo(int x, int y);
  // Presses and releases the left button where the pointer is; returns the time just before
  // the press was sent.
  std::chrono::steady_clock::time_point Click();

 private:
  _XDisplay* display_;
};

}  // namespace bench
