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

// Command line shared by the benchmarks: --pairs N, --rounds R, --db FILE (made anew when given),
// --text (text keys; the fetch benchmark only).
struct TOptions {
  int Pairs = 1'000'000;
  int Rounds = 3;
  std::string File;
  bool Text = false;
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
// database really sorts them. RES_RESULTADO is created empty. The key columns are INTEGER, or
// VARCHAR(24) in the character set `textCharSet` when one is given: codes of 8 to about 20
// characters, some of them non-ASCII letters, such as "Jaçanã-1234/2021" and "URÉIA-SÉRICA".
void Generate(TFbClient& fb, const std::string& file, int pairs, const char* textCharSet = nullptr);
// The detail pairs Generate leaves without a master row.
inline int GeneratedOrphans(int pairs) { return (pairs + 19) / 20; }
// Creates it and prints what it made.
void GenerateAndReport(TFbClient& fb, const std::string& file, int pairs,
                       const char* textCharSet = nullptr);

using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

using TextPairs = std::vector<std::pair<std::string, std::string>>;

// The floor for this design: on its own attachment, starts a transaction, prepares, executes
// and fetches both selects into plain vectors, the values of text keys copied into strings as
// their bytes come (no conversion). Returns the seconds from the start of the transaction to
// the last row; rows gets the rows of both.
double RoundBare(TFbClient& fb, const std::string& file, std::size_t& rows, bool text = false);

}  // namespace bench
