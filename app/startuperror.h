#pragma once
#include <exception>

#include <QString>

// "Exceção <class> no modulo <module> not <offset>." and a line with the message: what the
// start-up error box says of a failure that escaped before the message loop.
QString StartupErrorText(const std::exception& failure);

// Shows the start-up error box (task-modal, no owner) and returns the exit code, 1.
int ReportStartupError(const std::exception& failure);
