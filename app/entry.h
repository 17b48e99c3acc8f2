#pragma once
#include <functional>
#include <string>

#include "fbclient.h"

class TApplication;
class TForm1;

// Creates the main window, shows it, runs the message loop until the window is closed, then
// destroys the window with its components. Returns the exit code: 0 after the loop, 1 when
// the window could not be created (the start-up error box has then been shown).
// started runs once the window is shown, for tests that drive it.
int RunMainWindow(TApplication& application, const std::string& clientLibrary = kClientLibrary,
                  const std::function<void(TForm1&)>& started = {});
