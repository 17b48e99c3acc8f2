// Fetch speed of the two key-set selects on a database of 1,000,000 distinct pairs in each of
// EXP_EXAMESPEDIDOS and LAU_LAUDO (5% of the detail pairs orphaned):
//   (a) a bare ISC loop that prepares, executes and fetches both selects into plain vectors,
//   (b) filling cdsMAS and cdsDET through the components.
// Usage: bench_fetch [--pairs N] [--rounds R] [--db FILE]  (FILE is made anew when given)
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "bigdb.h"
#include "datamodule.h"

namespace {

using bench::Clock;
using bench::Seconds;

// (b): what a search does before its walk.
double RoundComponents(const std::string& file, std::size_t& rows, std::size_t& keySetBytes) {
  TDataComponents c(TConnectionSettings{});
  c.DB.SetDatabaseName(file);
  c.DB.Open();
  const auto t0 = Clock::now();
  c.QMAS.SetSQL(bench::kMasterSql);
  c.cdsMAS.Open();
  c.QDET.SetSQL(bench::kDetailSql);
  c.cdsDET.Open();
  const double s = Seconds(t0);
  rows = static_cast<std::size_t>(c.cdsMAS.RecordCount()) + static_cast<std::size_t>(c.cdsDET.RecordCount());
  keySetBytes = c.cdsMAS.MemoryBytes() + c.cdsDET.MemoryBytes();
  c.cdsMAS.Close();
  c.cdsDET.Close();
  c.DB.Close();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::TOptions options = bench::TOptions::Parse(argc, argv);
  try {
    const bench::TScratchFile db(options.File, "bench-fetch");
    TFbClient& fb = TFbClient::Load();
    bench::GenerateAndReport(fb, db.Path(), options.Pairs);

    double bestBare = 1e9, bestComponents = 1e9;
    long rssBare = 0;
    std::size_t rows = 0, keySetBytes = 0;
    for (int r = 0; r < options.Rounds; ++r) {
      const double a = bench::RoundBare(fb, db.Path(), rows);
      rssBare = std::max(rssBare, bench::PeakRssKb());
      const double b = RoundComponents(db.Path(), rows, keySetBytes);
      std::printf("round %d: (a) bare ISC loop %.3f s, (b) cdsMAS + cdsDET %.3f s, %zu rows\n",
                  r + 1, a, b, rows);
      bestBare = std::min(bestBare, a);
      bestComponents = std::min(bestComponents, b);
    }
    std::printf("best: (a) %.3f s, (b) %.3f s, ratio (b)/(a) %.3f (target <= 1.15)\n", bestBare,
                bestComponents, bestComponents / bestBare);
    std::printf("peak RSS: %.1f MiB after the bare loops, %.1f MiB in all; key sets hold %.1f MiB\n",
                static_cast<double>(rssBare) / 1024, static_cast<double>(bench::PeakRssKb()) / 1024,
                static_cast<double>(keySetBytes) / (1 << 20));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_fetch: %s\n", e.what());
    return 1;
  }
  return 0;
}
