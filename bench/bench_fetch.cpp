// Fetch speed of the two key-set selects on a database of 1,000,000 distinct pairs in each of
// EXP_EXAMESPEDIDOS and LAU_LAUDO (5% of the detail pairs orphaned):
//   (a) a bare ISC loop that prepares, executes and fetches both selects into plain vectors,
//   (b) filling cdsMAS and cdsDET through the components.
// With --text the keys are VARCHAR(24) codes, in one database of character set UTF8 and one of
// WIN1252, and one line a character set gives the best of (a) and (b), their ratio and the key
// sets' heap bytes a row.
// Usage: bench_fetch [--pairs N] [--rounds R] [--db FILE] [--text]
//   (FILE is made anew when given; with --text, FILE-utf8 and FILE-win1252 with FILE's extension)
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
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

struct TBest {
  double Bare = 1e9, Components = 1e9;
  std::size_t Rows = 0, KeySetBytes = 0;  // of the last fill
  long RssBare = 0;                       // peak after the bare loops, KiB
};

// Rounds of (a) then (b) on one database, each printed after `label`.
TBest Measure(TFbClient& fb, const std::string& file, int rounds, bool text, const std::string& label) {
  TBest best;
  for (int r = 0; r < rounds; ++r) {
    std::size_t bareRows = 0;
    const double a = bench::RoundBare(fb, file, bareRows, text);
    best.RssBare = std::max(best.RssBare, bench::PeakRssKb());
    const double b = RoundComponents(file, best.Rows, best.KeySetBytes);
    std::printf("%sround %d: (a) bare ISC loop %.3f s, (b) cdsMAS + cdsDET %.3f s, %zu rows\n",
                label.c_str(), r + 1, a, b, best.Rows);
    std::fflush(stdout);
    best.Bare = std::min(best.Bare, a);
    best.Components = std::min(best.Components, b);
  }
  return best;
}

// --db FILE for one character set: "keys.fdb" gives "keys-utf8.fdb".
std::string FileFor(const std::string& file, const char* charSet) {
  if (file.empty()) return file;
  std::string suffix = std::string("-") + charSet;
  std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  std::filesystem::path p(file);
  return (p.parent_path() / (p.stem().string() + suffix + p.extension().string())).string();
}

void RunText(TFbClient& fb, const bench::TOptions& options) {
  for (const char* charSet : {"UTF8", "WIN1252"}) {
    const bench::TScratchFile db(FileFor(options.File, charSet), "bench-fetch-text");
    bench::GenerateAndReport(fb, db.Path(), options.Pairs, charSet);
    const TBest best = Measure(fb, db.Path(), options.Rounds, true, std::string(charSet) + " ");
    std::printf("text %s: bare fetch %.2f s, fill %.2f s, ratio %.2f, %.0f bytes a row\n", charSet,
                best.Bare, best.Components, best.Components / best.Bare,
                best.Rows ? static_cast<double>(best.KeySetBytes) / static_cast<double>(best.Rows) : 0.0);
    std::fflush(stdout);
  }
  std::printf("peak RSS: %.1f MiB in all\n", static_cast<double>(bench::PeakRssKb()) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  const bench::TOptions options = bench::TOptions::Parse(argc, argv);
  try {
    TFbClient& fb = TFbClient::Load();
    if (options.Text) {
      RunText(fb, options);
      return 0;
    }
    const bench::TScratchFile db(options.File, "bench-fetch");
    bench::GenerateAndReport(fb, db.Path(), options.Pairs);

    const TBest best = Measure(fb, db.Path(), options.Rounds, false, "");
    std::printf("best: (a) %.3f s, (b) %.3f s, ratio (b)/(a) %.3f (target <= 1.15)\n", best.Bare,
                best.Components, best.Components / best.Bare);
    std::printf("peak RSS: %.1f MiB after the bare loops, %.1f MiB in all; key sets hold %.1f MiB\n",
                static_cast<double>(best.RssBare) / 1024, static_cast<double>(bench::PeakRssKb()) / 1024,
                static_cast<double>(best.KeySetBytes) / (1 << 20));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_fetch: %s\n", e.what());
    return 1;
  }
  return 0;
}
