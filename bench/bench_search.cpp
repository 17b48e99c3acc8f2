// The whole search end to end, against the bare ISC fetch loop in the same run. The real window
// is shown on the display (run it under Xvfb: bench/search.sh); the benchmark types the database
// path into the field, clicks "Conectar", picks "EXP <-> LAU", clicks "Procurar" and notes when
// the end message box is shown, then closes it as a user would. A last search is cancelled by a
// click sent through the X server halfway through its walk, to show how soon it is answered.
// Usage: bench_search [--pairs N] [--rounds R] [--db FILE]  (FILE is made anew when given)
//
// Where the search's time goes is told from what the program does anyway: the client's prepare
// of the detail select ends the master fill, the progress bar's reset to 0 ends the detail fill
// and starts the walk, its reaching the maximum ends the walk.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "application.h"
#include "bigdb.h"
#include "form1.h"
#include "xclick.h"

namespace {

using bench::Clock;
using bench::Seconds;

// Notes when the client prepares the detail select, and when that select's last row is in.
struct TPrepareWatch {
  static inline decltype(&::isc_dsql_prepare) Original = nullptr;
  static inline decltype(&::isc_dsql_fetch) OriginalFetch = nullptr;
  static inline std::optional<Clock::time_point> DetailPrepared, DetailFetched;
  static inline isc_stmt_handle DetailStatement = 0;
  // Set with DetailFetched, for a thread that waits for the walk.
  static inline std::atomic<bool> Walking{false};

  static void Reset() {
    DetailPrepared.reset();
    DetailFetched.reset();
    DetailStatement = 0;
    Walking = false;
  }
  static ISC_STATUS Prepare(ISC_STATUS* status, isc_tr_handle* tr, isc_stmt_handle* stmt,
                            unsigned short length, const ISC_SCHAR* sql, unsigned short dialect,
                            XSQLDA* da) {
    if (!DetailPrepared && sql && std::string_view(sql).find("from LAU_LAUDO") != std::string_view::npos) {
      DetailPrepared = Clock::now();
      DetailStatement = *stmt;
    }
    return Original(status, tr, stmt, length, sql, dialect, da);
  }
  static ISC_STATUS Fetch(ISC_STATUS* status, isc_stmt_handle* stmt, unsigned short version,
                          const XSQLDA* da) {
    const ISC_STATUS result = OriginalFetch(status, stmt, version, da);
    if (result == 100 && DetailPrepared && !DetailFetched && *stmt == DetailStatement) {
      DetailFetched = Clock::now();
      Walking = true;
    }
    return result;
  }
  static void Install(TFbClient& fb) {
    Original = fb.dsql_prepare;
    fb.dsql_prepare = &Prepare;
    OriginalFetch = fb.dsql_fetch;
    fb.dsql_fetch = &Fetch;
  }
};

// Notes the time and text of every message box when it is shown, then presses its OK.
class TBoxCatcher : public QObject {
 public:
  std::optional<Clock::time_point> Shown;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;

  void Reset() {
    Shown.reset();
    Text.clear();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* box = qobject_cast<QMessageBox*>(watched)) {
        if (!Shown) Shown = Clock::now();
        Text = box->text();
        Icon = box->icon();
        QTimer::singleShot(0, box, [box] {
          if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
          else box->reject();
        });
      }
    }
    return false;
  }
};

// The walk's end, from the progress bar: its step to the maximum. (Its start is the end of
// the detail fill's fetch; the index build on rows that come in key order counts to the walk.)
struct TProgressWatch {
  std::optional<Clock::time_point> WalkEnd;
  void Reset() { WalkEnd.reset(); }
  void Attach(QProgressBar* bar) {
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [this, bar](int value) {
      if (value == bar->maximum() && value > 0) WalkEnd = Clock::now();
    });
  }
};

struct TRound {
  double Bare = 0, Whole = 0, FillMaster = 0, FillDetail = 0, Walk = 0, End = 0;
  int Rows = 0, DetailRows = 0, Listed = 0;
  double WalkMicrosPerRow() const { return Rows ? Walk * 1e6 / Rows : 0; }
  double Fills() const { return FillMaster + FillDetail; }
};

[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error(why); }

// A search of "EXP <-> LAU" that a click on "Cancelar", sent through the X server afterMs into
// the walk, cancels; the milliseconds from the click's press being sent to the
// handler's return, or nothing when the search did not end as cancelled.
std::optional<double> CancelDuringTheWalk(TForm1& form, TBoxCatcher& boxes, int afterMs) {
  bench::TXClicker clicker;
  const QPoint centre = form.btnProcurar->mapToGlobal(form.btnProcurar->rect().center());
  clicker.MoveTo(centre.x(), centre.y());
  QTest::qWait(50);  // the pointer's entering the button is no part of the click
  form.mResultado->clear();
  boxes.Reset();
  TPrepareWatch::Reset();
  std::atomic<bool> sending{false};
  std::optional<Clock::time_point> answered;
  // Connected after the window's own handler, so it runs once that has returned.
  const auto connection = QObject::connect(form.btnProcurar, &QPushButton::clicked, [&] {
    if (sending && !answered) answered = Clock::now();
  });
  Clock::time_point sent;
  std::thread click([&] {
    // The walk starts when the detail fetch ends; the click comes a little later.
    while (!TPrepareWatch::Walking) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    sending = true;
    sent = clicker.Click();
  });
  QTest::mouseClick(form.btnProcurar, Qt::LeftButton);  // Procurar: runs the search until its end
  click.join();
  QObject::disconnect(connection);
  if (!answered || boxes.Text != QStringLiteral("Processo finalizado pelo usuário.") ||
      form.ProgressBar1->value() >= form.ProgressBar1->maximum())
    return std::nullopt;
  return std::chrono::duration<double, std::milli>(*answered - sent).count();
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  app.SetTitle(QStringLiteral("Firebird - Quenlith"));
  const bench::TOptions options = bench::TOptions::Parse(argc, argv);
  try {
    const bench::TScratchFile db(options.File, "bench-search");
    TFbClient& fb = TFbClient::Load();
    bench::GenerateAndReport(fb, db.Path(), options.Pairs);
    TPrepareWatch::Install(fb);

    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) Fail("the window was not exposed");
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);
    TBoxCatcher boxes;
    app.installEventFilter(&boxes);
    TProgressWatch progress;
    progress.Attach(form.ProgressBar1);

    form.fnDatabase->setText(QString::fromStdString(db.Path()));
    QTest::mouseClick(form.btnConectar, Qt::LeftButton);
    if (boxes.Shown) Fail("Conectar: " + boxes.Text.toStdString());
    const int relation = form.cbRelacao->findText(QStringLiteral("EXP <-> LAU"));
    if (relation < 0) Fail("no relation \"EXP <-> LAU\" in the list");
    form.cbRelacao->setCurrentIndex(relation);

    std::vector<TRound> rounds;
    for (int r = 0; r < options.Rounds; ++r) {
      TRound round;
      std::size_t bareRows = 0;
      round.Bare = bench::RoundBare(fb, db.Path(), bareRows);

      form.mResultado->clear();
      boxes.Reset();
      progress.Reset();
      TPrepareWatch::Reset();
      const auto clicked = Clock::now();
      QTest::mouseClick(form.btnProcurar, Qt::LeftButton);
      if (!boxes.Shown) Fail("Procurar: no end message was shown");
      if (boxes.Text != QStringLiteral("Processo finalizado com sucesso."))
        Fail("Procurar: " + boxes.Text.toStdString());
      if (!TPrepareWatch::DetailPrepared || !TPrepareWatch::DetailFetched || !progress.WalkEnd)
        Fail("Procurar: the search's stages were not seen");
      round.Whole = Seconds(clicked, *boxes.Shown);
      round.FillMaster = Seconds(clicked, *TPrepareWatch::DetailPrepared);
      round.FillDetail = Seconds(*TPrepareWatch::DetailPrepared, *TPrepareWatch::DetailFetched);
      round.Walk = Seconds(*TPrepareWatch::DetailFetched, *progress.WalkEnd);
      round.End = Seconds(*progress.WalkEnd, *boxes.Shown);
      round.DetailRows = form.ProgressBar1->maximum();
      round.Rows = round.DetailRows;
      const QTextDocument* doc = form.mResultado->document();
      round.Listed = doc->isEmpty() ? 0 : doc->blockCount();
      if (round.Listed != bench::GeneratedOrphans(options.Pairs))
        Fail("Procurar listed " + std::to_string(round.Listed) + " statements, expected " +
             std::to_string(bench::GeneratedOrphans(options.Pairs)));
      if (bareRows != static_cast<std::size_t>(2 * options.Pairs))
        Fail("the bare loop fetched " + std::to_string(bareRows) + " rows");

      std::printf(
          "round %d: bare fetch %.3f s | whole search %.3f s = fill cdsMAS %.3f + fill cdsDET "
          "%.3f + walk %.3f (%d rows, %.2f us/row) + end %.3f; %d statements listed\n",
          r + 1, round.Bare, round.Whole, round.FillMaster, round.FillDetail, round.Walk,
          round.DetailRows, round.WalkMicrosPerRow(), round.End, round.Listed);
      std::fflush(stdout);
      rounds.push_back(round);
    }

    // Each figure's best and median round; the ratios are of the same kind.
    auto figure = [&](auto field, bool median) {
      std::vector<double> v;
      for (const TRound& r : rounds) v.push_back(std::invoke(field, r));
      std::sort(v.begin(), v.end());
      if (!median) return v.front();
      const std::size_t n = v.size();
      return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    const int rows = rounds.back().DetailRows;
    std::printf("over %d rounds, best | median:\n", options.Rounds);
    for (const bool median : {false, true}) {
      const double bare = figure(&TRound::Bare, median), whole = figure(&TRound::Whole, median);
      const double fillM = figure(&TRound::FillMaster, median);
      const double fillD = figure(&TRound::FillDetail, median);
      const double fills = figure(&TRound::Fills, median);
      const double walk = figure(&TRound::Walk, median), end = figure(&TRound::End, median);
      const double perRow = figure(&TRound::WalkMicrosPerRow, median);
      const char* kind = median ? "median" : "best";
      std::printf("  %s:\n", kind);
      std::printf("    bare fetch:        %.3f s\n", bare);
      std::printf("    whole search:      %.3f s, %.2fx the bare fetch (target <= 1.4 as the median)\n",
                  whole, whole / bare);
      std::printf("    fill cdsMAS:       %.3f s\n", fillM);
      std::printf("    fill cdsDET:       %.3f s\n", fillD);
      std::printf("    both fills:        %.3f s, %.2fx the bare fetch\n", fills, fills / bare);
      std::printf("    walk:              %.3f s, %.2f us/row over %d rows (target <= 1.5)\n", walk,
                  perRow, rows);
      std::printf("    end (close, last lines, message box): %.3f s\n", end);
    }
    std::printf("  peak RSS:            %.1f MiB\n", static_cast<double>(bench::PeakRssKb()) / 1024);
    std::fflush(stdout);

    // One more search, cancelled by a click through the X server in the middle of its walk.
    const int afterMs = static_cast<int>(figure(&TRound::Walk, false) * 1000 / 2);
    const std::optional<double> cancel = CancelDuringTheWalk(form, boxes, afterMs);
    if (!cancel) Fail("Cancelar: the click did not end the search as a cancel");
    std::printf("  cancel clicked during the walk, sent to answered: %.3f ms (a frame: 16.7 ms)\n",
                *cancel);

    app.removeEventFilter(&boxes);
    QTest::mouseClick(form.btnConectar, Qt::LeftButton);  // Desconectar
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_search: %s\n", e.what());
    return 1;
  }
  return 0;
}
