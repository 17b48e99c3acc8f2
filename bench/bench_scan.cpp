// The walk over two filled key sets of 1,000,000 distinct INTEGER pairs each, with a view that
// does nothing: the scan's own cost per detail row, look-ups and statement text included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include "keyset.h"
#include "scan.h"

namespace {

constexpr int kPairs = 1'000'000;

// Pairs in key order, as the select delivers them. Master: (p, 0..9). Detail: (p, 1..9) and then
// (p, 10) for even p, an orphan, or (p, 0) first for odd p: 5% of detail pairs are orphans.
class PairSource : public IRowSource {
 public:
  explicit PairSource(bool detail) : detail_(detail) {
    fields_ = {{"PED_COD", TFieldType::Integer, "INTEGER"}, {"EXP_COD", TFieldType::Integer, "INTEGER"}};
  }
  bool Active() const override { return active_; }
  void Open() override { active_ = true; i_ = -1; }
  void Close() override { active_ = false; }
  const std::vector<TFieldDesc>& Fields() const override { return fields_; }
  bool Next() override { return ++i_ < kPairs; }
  bool IsNull(int) const override { return false; }
  std::int64_t AsInteger(int column) const override {
    const int p = i_ / 10, j = i_ % 10;
    if (column == 0) return p;
    if (!detail_) return j;
    return p % 2 == 0 ? j + 1 : j;
  }
  std::string_view AsText(int) const override { return {}; }

 private:
  bool detail_;
  std::vector<TFieldDesc> fields_;
  bool active_ = false;
  int i_ = -1;
};

class NullQuery : public IQuery {
 public:
  void SetSQL(const std::string&) override {}
  void Close() override {}
};

// Does nothing but note when the walk starts.
class SilentView : public IScanView {
 public:
  std::chrono::steady_clock::time_point WalkStart;
  std::function<void()> AtWalkStart;
  std::size_t Lines = 0;
  int Position = 0;
  void SetStatusCaption(const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
  void SetProgressPosition(int p) override { Position = p; }
  void SetProgressMin(int) override {}
  void SetProgressMax(int) override {
    if (AtWalkStart) AtWalkStart();
    WalkStart = std::chrono::steady_clock::now();
  }
  int ProgressPosition() const override { return Position; }
  void AppendResultLine(const std::string& line) override { Lines += !line.empty(); }
  void ProcessMessages() override {}
  bool RunFlag() const override { return true; }
};

void BM_CheckRelationWalk(benchmark::State& state) {
  PairSource master(false), detail(true);
  TDataSetProvider dspMAS("dspMAS"), dspDET("dspDET");
  TClientDataSet cdsMAS("cdsMAS"), cdsDET("cdsDET");
  dspMAS.DataSet = &master;
  dspDET.DataSet = &detail;
  cdsMAS.SetProvider(&dspMAS);
  cdsDET.SetProvider(&dspDET);
  NullQuery QMAS, QDET;
  SilentView view;
  double bytesPerRow = 0, fillSeconds = 0;
  std::chrono::steady_clock::time_point start;
  view.AtWalkStart = [&] {
    bytesPerRow = double(cdsMAS.MemoryBytes()) / cdsMAS.RecordCount();
    fillSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    view.Lines = 0;
    start = std::chrono::steady_clock::now();
    CheckRelation(view, {QMAS, QDET, cdsMAS, cdsDET}, "EXP_EXAMESPEDIDOS", "LAU_LAUDO",
                  {"PED_COD", "EXP_COD"});
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - view.WalkStart).count());
  }
  state.counters["walk_ns_per_row"] = benchmark::Counter(
      double(kPairs) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["orphans"] = double(view.Lines);
  state.counters["keyset_bytes_per_row"] = bytesPerRow;
  state.counters["fill_both_ms"] = fillSeconds * 1e3 / state.iterations();
}
BENCHMARK(BM_CheckRelationWalk)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
