#pragma once
#include <QString>
#include <QWidget>

#include "datamodule.h"
#include "dialogs.h"
#include "ibdatabase.h"
#include "ibquery.h"
#include "ibtransaction.h"
#include "interfaces.h"
#include "keyset.h"
#include "keyvalues.h"
#include "ui_TForm1.h"

class TPaintPacer;

// The window's controls, made from its stored description before any data component exists.
class TForm1Controls : public QWidget, public Ui::TForm1 {
 public:
  explicit TForm1Controls(QWidget* parent);

 protected:
  // The main window's close is always granted: it asks the application to end and stays on
  // screen until the loop has ended.
  void closeEvent(QCloseEvent* event) override;
};

// The main window: its controls, its data components and the two click handlers.
class TForm1 : public TForm1Controls, public IScanView, public THoldsBack {
 public:
  explicit TForm1(QWidget* parent = nullptr, const std::string& clientLibrary = kClientLibrary);
  ~TForm1() override;

  // Data components, created after the controls in this order and destroyed in reverse, so the
  // transaction ends before the connection detaches.
  TIBDatabase DB;
  TIBTransaction IBTransaction1;
  TIBQuery QMAS;
  TIBQuery QDET;
  TClientDataSet cdsMAS;
  TClientDataSet cdsDET;
  TDataSetProvider dspMAS;
  TDataSetProvider dspDET;

  // A search is running and has not been cancelled.
  bool Running = false;

  void btnConectarClick(QObject* Sender);
  void btnProcurarClick(QObject* Sender);
  void CheckRelation(const std::string& masterTable, const std::string& detailTable,
                     const TKeyColumns& keys);

  TPaintPacer* PaintPacer() const { return pacer_; }
  // Hands what the scan holds back for the screen (result lines, the bar's position, the
  // status caption) to the widgets: before each repaint, when a scan ends, and before any box
  // opens.
  void ShowHeldBack() override;

  // IScanView
  void SetStatusCaption(const std::string& text) override;
  void SetProgressPosition(int position) override;
  void SetProgressMin(int min) override;
  void SetProgressMax(int max) override;
  int ProgressPosition() const override;
  void AppendResultLine(const std::string& line) override;
  void ProcessMessages() override;
  bool RunFlag() const override { return Running; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:

  // Statements found since the result list was last written to.
  void FlushResultLines();
  QString pendingLines_;

  TPaintPacer* pacer_;
  bool shown_ = false;
};
