#include "datamodule.h"

void BindDataComponents(TIBDatabase& DB, TIBTransaction& IBTransaction1, TIBQuery& QMAS,
                        TIBQuery& QDET, TClientDataSet& cdsMAS, TClientDataSet& cdsDET,
                        TDataSetProvider& dspMAS, TDataSetProvider& dspDET,
                        const TConnectionSettings& settings) {
  DB.Params = settings.Params();
  DB.LoginPrompt = false;
  DB.SetSQLDialect(3);
  DB.IdleTimer = 0;
  // Read-only: the engine then starts it pre-committed, so a connection left open holds back
  // no garbage collection, and a select can never write, whatever its source does.
  IBTransaction1.Params = {"read_committed", "rec_version", "nowait", "read"};

  DB.SetDefaultTransaction(&IBTransaction1);
  IBTransaction1.SetDefaultDatabase(&DB);
  for (TIBQuery* q : {&QMAS, &QDET}) {
    q->SetDatabase(&DB);
    q->SetTransaction(&IBTransaction1);
  }
  dspMAS.DataSet = &QMAS;
  dspDET.DataSet = &QDET;
  cdsMAS.ProviderName = dspMAS.Name();
  cdsDET.ProviderName = dspDET.Name();
  cdsMAS.SetProvider(&dspMAS);
  cdsDET.SetProvider(&dspDET);
}

TDataComponents::TDataComponents(const TConnectionSettings& settings,
                                 const std::string& clientLibrary)
    : DB(clientLibrary) {
  BindDataComponents(DB, IBTransaction1, QMAS, QDET, cdsMAS, cdsDET, dspMAS, dspDET, settings);
}
