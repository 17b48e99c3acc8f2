// The walk's cost per detail row with the real window as its view: the status caption, the
// progress step and the two passes of pending messages, with painting paced to the frame rate
// and, for comparison, painting on every row; what one pass costs when nothing waits; and how
// soon a click on "Cancelar" is answered during a walk. Run it on a real display or under Xvfb
// (xvfb-run -a build/bench/bench_window); it prints its figures.
// Usage: bench_window [--rows N] [--repeat R] [--cancels C] [--paced-only]
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "application.h"
#include "form1.h"
#include "memrows.h"
#include "paintpacer.h"
#include "scan.h"
#include "xclick.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TOptions {
  int Rows = 200'000;
  int Repeat = 3;
  int Cancels = 20;
  bool PacedOnly = false;
};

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

// The two sides of a walk, held in memory.
struct TMemorySides {
  TMemorySides(int rows, bool orphans)
      : master(Fields(), Pairs(rows, orphans ? 20 : 0)), detail(Fields(), Pairs(rows, 0)) {
    dspM.DataSet = &master;
    dspD.DataSet = &detail;
    cdsM.SetProvider(&dspM);
    cdsD.SetProvider(&dspD);
  }
  static std::vector<TFieldDesc> Fields() {
    return {{"PED_COD", TFieldType::Integer, "INTEGER"}, {"EXP_COD", TFieldType::Integer, "INTEGER"}};
  }
  void Walk(IScanView& view) {
    CheckRelation(view, TScanComponents{master, detail, cdsM, cdsD}, "EXP_EXAMESPEDIDOS",
                  "LAU_LAUDO", {"PED_COD", "EXP_COD"});
  }
  // With orphans, every 20th detail pair is missing from the master side.
  MemoryQuery master, detail;
  TDataSetProvider dspM{"dspMAS"}, dspD{"dspDET"};
  TClientDataSet cdsM{"cdsMAS"}, cdsD{"cdsDET"};
};

double MicrosPerRow(TForm1& form, int rows, bool paced, bool orphans) {
  TMemorySides sides(rows, orphans);
  form.PaintPacer()->SetEnabled(paced);
  form.Running = true;
  const auto start = Clock::now();
  sides.Walk(form);
  const auto end = Clock::now();
  form.Running = false;
  return std::chrono::duration<double, std::micro>(end - start).count() / rows;
}

// The window as the scan's view, noting when the walk begins (the bar's maximum is set just
// before the first row).
class TWalkStartView : public IScanView {
 public:
  explicit TWalkStartView(TForm1& form) : form_(form) {}
  std::atomic<bool> Walking{false};
  void SetStatusCaption(const std::string& text) override { form_.SetStatusCaption(text); }
  void SetProgressPosition(int position) override { form_.SetProgressPosition(position); }
  void SetProgressMin(int min) override { form_.SetProgressMin(min); }
  void SetProgressMax(int max) override {
    form_.SetProgressMax(max);
    Walking = true;
  }
  int ProgressPosition() const override { return form_.ProgressPosition(); }
  void AppendResultLine(const std::string& line) override { form_.AppendResultLine(line); }
  void ProcessMessages() override { form_.ProcessMessages(); }
  bool RunFlag() const override { return form_.RunFlag(); }

 private:
  TForm1& form_;
};

// A walk as a search runs it, "Cancelar" clicked through the X server at a random moment
// inside it; the milliseconds from the click's press being sent to the handler's return.
std::optional<double> CancelLatencyMs(TForm1& form, int rows, bench::TXClicker& clicker,
                                      std::mt19937& random) {
  TMemorySides sides(rows, false);
  form.PaintPacer()->SetEnabled(true);
  form.btnProcurar->setText(QStringLiteral("Cancelar"));
  form.Running = true;
  std::optional<Clock::time_point> answered;
  // Connected after the window's own handler, so it runs once that has returned.
  const auto connection = QObject::connect(form.btnProcurar, &QPushButton::clicked,
                                           [&answered] { answered = Clock::now(); });
  TWalkStartView view(form);
  const int delayMs = std::uniform_int_distribution<int>(10, 100)(random);
  Clock::time_point sent;
  std::thread click([&] {
    while (!view.Walking) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    sent = clicker.Click();
  });
  sides.Walk(view);
  click.join();
  QObject::disconnect(connection);
  const bool cancelled = !form.Running && form.btnProcurar->text() == QStringLiteral("Procurar") &&
                         form.ProgressPosition() < rows;
  form.Running = false;
  if (!answered || !cancelled) return std::nullopt;
  return std::chrono::duration<double, std::milli>(*answered - sent).count();
}

// One pass of pending messages with nothing waiting: the floor under each of a row's two.
double NanosPerIdlePass() {
  constexpr int kPasses = 200'000;
  const auto start = Clock::now();
  for (int i = 0; i < kPasses; ++i) QCoreApplication::processEvents();
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kPasses;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

TOptions Parse(int argc, char** argv) {
  TOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool value = i + 1 < argc;
    if (arg == "--rows" && value) o.Rows = std::atoi(argv[++i]);
    else if (arg == "--repeat" && value) o.Repeat = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--cancels" && value) o.Cancels = std::atoi(argv[++i]);
    else if (arg == "--paced-only") o.PacedOnly = true;
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const TOptions options = Parse(argc, argv);
  TApplication app(argc, argv);
  app.SetTitle(QStringLiteral("Firebird - Quenlith"));
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) std::fprintf(stderr, "window not exposed\n");
  form.mResultado->setEnabled(true);
  std::printf("platform %s, event dispatcher %s, %d detail rows, median of %d walks\n",
              qPrintable(QGuiApplication::platformName()),
              QAbstractEventDispatcher::instance()->metaObject()->className(), options.Rows,
              options.Repeat);
  std::printf("a message pass with nothing waiting: %.0f ns (a row makes two)\n",
              NanosPerIdlePass());
  struct Run {
    const char* what;
    bool paced, orphans;
  };
  std::vector<Run> runs = {Run{"painting paced, no orphans:    ", true, false},
                           Run{"painting paced, 5% orphans:    ", true, true}};
  if (!options.PacedOnly) runs.push_back(Run{"painting every row, no orphans:", false, false});
  for (const Run& r : runs) {
    std::vector<double> us;
    const int held = form.PaintPacer()->HeldBack();
    for (int i = 0; i < options.Repeat; ++i) {
      form.mResultado->clear();
      us.push_back(MicrosPerRow(form, options.Rows, r.paced, r.orphans));
    }
    std::printf("walk, %s %6.2f us/row median, %6.2f min (%d repaints held back)\n", r.what,
                Median(us), *std::min_element(us.begin(), us.end()),
                form.PaintPacer()->HeldBack() - held);
    std::fflush(stdout);
  }

  if (options.Cancels > 0) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
      std::printf("cancel: needs an X display (xcb), skipped\n");
      return 0;
    }
    try {
      bench::TXClicker clicker;
      form.btnProcurar->setEnabled(true);
      form.cbRelacao->setCurrentIndex(0);
      const QPoint centre =
          form.btnProcurar->mapToGlobal(form.btnProcurar->rect().center());
      clicker.MoveTo(centre.x(), centre.y());
      QTest::qWait(50);  // the pointer's entering the button is no part of a click
      std::mt19937 random(1);
      std::vector<double> ms;
      for (int i = 0; i < options.Cancels; ++i) {
        const std::optional<double> latency = CancelLatencyMs(form, options.Rows, clicker, random);
        if (!latency) {
          std::fprintf(stderr, "cancel %d: the click did not cancel the walk\n", i + 1);
          return 1;
        }
        ms.push_back(*latency);
      }
      std::printf("cancel click during a walk, sent to answered, over %d clicks: median %.3f ms, "
                  "max %.3f ms (a frame: 16.7 ms)\n",
                  options.Cancels, Median(ms), *std::max_element(ms.begin(), ms.end()));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cancel: %s\n", e.what());
      return 1;
    }
  }
  return 0;
}
