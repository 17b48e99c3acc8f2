/*
 * Injects pointer motion and left clicks through XTEST; the constructor either leaves an open
 * connection with the extension present or throws.
 */
#include "xclick.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace bench {

TXClicker::TXClicker() : display_(XOpenDisplay(nullptr)) {
  if (!display_) throw std::runtime_error("no X display to click on");
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    // The destructor does not run when the constructor throws, so the connection is closed here.
    XCloseDisplay(display_);
    throw std::runtime_error("the X server has no XTEST extension");
  }
}

TXClicker::~TXClicker() { XCloseDisplay(display_); }

void TXClicker::MoveTo(int x, int y) {
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XSync(display_, False);
}

std::chrono::steady_clock::time_point TXClicker::Click() {
  const auto sent = std::chrono::steady_clock::now();
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  // Sends both events without waiting for the server.
  XFlush(display_);
  return sent;
}

}  // namespace bench
