#pragma once
#include "errors.h"

// A failure the Firebird client library reported; the message is its own text.
ORPHAN_EXCEPTION_CLASS(EIBError, EDatabaseError);
// A failure of this layer itself: no library, no database name, settings it cannot send.
ORPHAN_EXCEPTION_CLASS(EIBClientError, EIBError);
