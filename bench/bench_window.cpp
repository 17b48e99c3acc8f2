// The walk's cost per detail row with the real window as its view: the status caption, the
// progress step and the two passes of pending messages, with painting paced to the frame rate
// and, for comparison, painting on every row. Run it on a real display or under Xvfb
// (xvfb-run -a build/bench/bench_window); it prints its figures.
#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdio>

#include "application.h"
#include "form1.h"
#include "memrows.h"
#include "paintpacer.h"
#include "scan.h"

namespace {

constexpr int kRows = 200'000;

// A query over rows held in memory; the key set reads it through its provider.
class MemoryQuery : public IQuery, public TMemoryRowSource {
 public:
  using TMemoryRowSource::TMemoryRowSource;
  void SetSQL(const std::string&) override { TMemoryRowSource::Close(); }
  void Close() override { TMemoryRowSource::Close(); }
};

std::vector<TMemoryRowSource::Row> Pairs(int count, int skipEvery) {
  std::vector<TMemoryRowSource::Row> rows;
  for (int i = 0; i < count; ++i) {
    if (skipEvery && i % skipEvery == 0) continue;
    rows.push_back({std::int64_t{i / 10}, std::int64_t{i % 10}});
  }
  return rows;
}

double MicrosPerRow(TForm1& form, bool paced, bool orphans) {
  const std::vector<TFieldDesc> fields = {{"PED_COD", TFieldType::Integer, "INTEGER"},
                                          {"EXP_COD", TFieldType::Integer, "INTEGER"}};
  // With orphans, every 20th detail pair is missing from the master side.
  MemoryQuery master(fields, Pairs(kRows, orphans ? 20 : 0));
  MemoryQuery detail(fields, Pairs(kRows, 0));
  TDataSetProvider dspM("dspMAS"), dspD("dspDET");
  dspM.DataSet = &master;
  dspD.DataSet = &detail;
  TClientDataSet cdsM("cdsMAS"), cdsD("cdsDET");
  cdsM.SetProvider(&dspM);
  cdsD.SetProvider(&dspD);

  form.PaintPacer()->SetEnabled(paced);
  form.Running = true;
  const auto start = std::chrono::steady_clock::now();
  CheckRelation(form, TScanComponents{master, detail, cdsM, cdsD}, "EXP_EXAMESPEDIDOS",
                "LAU_LAUDO", {"PED_COD", "EXP_COD"});
  const auto end = std::chrono::steady_clock::now();
  form.Running = false;
  return std::chrono::duration<double, std::micro>(end - start).count() / kRows;
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  app.SetTitle(QStringLiteral("Firebird - Quenlith"));
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) std::fprintf(stderr, "window not exposed\n");
  form.mResultado->setEnabled(true);
  std::printf("platform %s, %d detail rows\n", qPrintable(QGuiApplication::platformName()), kRows);
  struct Run {
    const char* what;
    bool paced, orphans;
  };
  for (const Run r : {Run{"painting paced, no orphans:    ", true, false},
                      Run{"painting paced, 5% orphans:    ", true, true},
                      Run{"painting every row, no orphans:", false, false}}) {
    form.mResultado->clear();
    const int held = form.PaintPacer()->HeldBack();
    const double us = MicrosPerRow(form, r.paced, r.orphans);
    std::printf("walk, %s %6.2f us/row (%d repaints held back)\n", r.what, us,
                form.PaintPacer()->HeldBack() - held);
  }
  return 0;
}
