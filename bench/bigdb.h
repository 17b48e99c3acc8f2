// The large database the fetch and search benchmarks share, and the bare ISC fetch loop that is
// the floor they are measured against.
#pragma once
#include <sys/resource.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fbclient.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from, Clock::time_point to = Clock::now()) {
  return std::chrono::duration<double>(to - from).count();
}

inline long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

extern const char* const kMasterSql;
extern const char* const kDetailSql;

// Command line shared by the benchmarks: --pairs N, --rounds R, --db FILE (made anew when given).
struct TOptions {
  int Pairs = 1'000'000;
  int Rounds = 3;
  std::string File;
  static TOptions Parse(int argc, char** argv);
};

// The database file: the one asked for, else one in a temporary folder removed at the end.
class TScratchFile {
 public:
  TScratchFile(std::string file, const char* stem);
  ~TScratchFile();
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;
  const std::string& Path() const { return file_; }

 private:
  std::string file_;
  std::filesystem::path folder_;
};

// Creates the database: `pairs` distinct pairs in each of EXP_EXAMESPEDIDOS and LAU_LAUDO,
// every 20th detail pair without a master row, all inserted in a scattered order so the
// database really sorts them. RES_RESULTADO is created empty.
void Generate(TFbClient& fb, const std::string& file, int pairs);
// The detail pairs Generate leaves without a master row.
inline int GeneratedOrphans(int pairs) { return (pairs + 19) / 20; }
// Creates it and prints what it made.
void GenerateAndReport(TFbClient& fb, const std::string& file, int pairs);

using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The floor for this design: on its own attachment, starts a transaction, prepares, executes
// and fetches both selects into plain vectors. Returns the seconds from the start of the
// transaction to the last row; rows gets the rows of both.
double RoundBare(TFbClient& fb, const std::string& file, std::size_t& rows);

}  // namespace bench
