#pragma once
#include <string>

#include "ibdatabase.h"
#include "ibquery.h"
#include "ibtransaction.h"
#include "keyset.h"

// Gives the eight data components their settings and binds them to each other: the queries
// run in the connection's one transaction, each provider reads the query of its suffix and
// feeds the key set of the same suffix.
void BindDataComponents(TIBDatabase& DB, TIBTransaction& IBTransaction1, TIBQuery& QMAS,
                        TIBQuery& QDET, TClientDataSet& cdsMAS, TClientDataSet& cdsDET,
                        TDataSetProvider& dspMAS, TDataSetProvider& dspDET,
                        const TConnectionSettings& settings);

// The eight components of a window, created in this order and destroyed in reverse, so the
// transaction ends before the connection detaches.
struct TDataComponents {
  explicit TDataComponents(const TConnectionSettings& settings = TConnectionSettings::FromEnvironment(),
                           const std::string& clientLibrary = kClientLibrary);
  TIBDatabase DB;
  TIBTransaction IBTransaction1;
  TIBQuery QMAS{"QMAS"};
  TIBQuery QDET{"QDET"};
  TClientDataSet cdsMAS{"cdsMAS"};
  TClientDataSet cdsDET{"cdsDET"};
  TDataSetProvider dspMAS{"dspMAS"};
  TDataSetProvider dspDET{"dspDET"};
};
