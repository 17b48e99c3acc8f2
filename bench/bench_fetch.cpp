// Fetch speed of the two key-set selects on a database of 1,000,000 distinct pairs in each of
// EXP_EXAMESPEDIDOS and LAU_LAUDO (5% of the detail pairs orphaned):
//   (a) a bare ISC loop that prepares, executes and fetches both selects into plain vectors,
//   (b) filling cdsMAS and cdsDET through the components.
// Usage: bench_fetch [--pairs N] [--rounds R] [--db FILE]  (FILE is made anew when given)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "datamodule.h"
#include "fbclient.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kMasterSql =
    "select distinct PED_COD,EXP_COD from EXP_EXAMESPEDIDOS order by PED_COD,EXP_COD";
const char* const kDetailSql =
    "select distinct PED_COD,EXP_COD from LAU_LAUDO order by PED_COD,EXP_COD";

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void Check(TFbClient& fb, ISC_STATUS result, const ISC_STATUS* status, const char* what) {
  if (result) throw std::runtime_error(std::string(what) + ": " + fb.ErrorText(status));
}

const char kTpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                     isc_tpb_nowait};

isc_tr_handle Start(TFbClient& fb, isc_db_handle& db) {
  TFbTeb teb{&db, sizeof kTpb, kTpb};
  isc_tr_handle tr = 0;
  ISC_STATUS_ARRAY st;
  Check(fb, fb.start_multiple(st, &tr, 1, &teb), st, "start");
  return tr;
}

// Rows are inserted in a scattered order, so the database really sorts them.
void Generate(TFbClient& fb, const std::string& file, int pairs) {
  ISC_STATUS_ARRAY st;
  isc_db_handle db = 0;
  isc_tr_handle none = 0;
  const std::string create = "create database '" + file + "' user 'SYSDBA' page_size 16384";
  Check(fb, fb.dsql_execute_immediate(st, &db, &none, 0, create.c_str(), 3, nullptr), st, "create");
  const std::string n = std::to_string(pairs);
  const std::string statements[] = {
      "create table EXP_EXAMESPEDIDOS (PED_COD integer not null, EXP_COD integer not null)",
      "create table LAU_LAUDO (PED_COD integer not null, EXP_COD integer not null)",
      "create table RES_RESULTADO (PED_COD integer not null, EXP_COD integer not null)",
      "execute block as declare i integer = 0; declare k integer; begin "
      "while (i < " + n + ") do begin "
      "k = mod(i * 7919, " + n + "); "
      "insert into EXP_EXAMESPEDIDOS values (:k / 8, mod(:k, 8)); "
      "if (mod(k, 20) = 0) then insert into LAU_LAUDO values (:k / 8 + 100000000, mod(:k, 8)); "
      "else insert into LAU_LAUDO values (:k / 8, mod(:k, 8)); "
      "i = i + 1; end end",
  };
  for (const std::string& sql : statements) {
    isc_tr_handle tr = Start(fb, db);
    Check(fb, fb.dsql_execute_immediate(st, &db, &tr, 0, sql.c_str(), 3, nullptr), st, sql.c_str());
    Check(fb, fb.commit_transaction(st, &tr), st, "commit");
  }
  fb.detach_database(st, &db);
}

using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

// (a): the floor for this design.
void FetchBare(TFbClient& fb, isc_db_handle& db, const char* sql, isc_tr_handle& tr, Pairs& out) {
  ISC_STATUS_ARRAY st;
  isc_stmt_handle stmt = 0;
  Check(fb, fb.dsql_allocate_statement(st, &db, &stmt), st, "allocate");
  alignas(XSQLDA) char raw[XSQLDA_LENGTH(2)] = {};
  XSQLDA* da = reinterpret_cast<XSQLDA*>(raw);
  da->version = SQLDA_VERSION1;
  da->sqln = 2;
  Check(fb, fb.dsql_prepare(st, &tr, &stmt, 0, sql, 3, da), st, "prepare");
  std::int32_t a = 0, b = 0;
  short na = 0, nb = 0;
  da->sqlvar[0].sqldata = reinterpret_cast<char*>(&a);
  da->sqlvar[0].sqlind = &na;
  da->sqlvar[1].sqldata = reinterpret_cast<char*>(&b);
  da->sqlvar[1].sqlind = &nb;
  Check(fb, fb.dsql_execute(st, &tr, &stmt, SQLDA_VERSION1, nullptr), st, "execute");
  ISC_STATUS r;
  while ((r = fb.dsql_fetch(st, &stmt, SQLDA_VERSION1, da)) == 0) out.emplace_back(a, b);
  if (r != 100) Check(fb, r, st, "fetch");
  fb.dsql_free_statement(st, &stmt, DSQL_drop);
}

double RoundBare(TFbClient& fb, const std::string& file, std::size_t& rows) {
  ISC_STATUS_ARRAY st;
  isc_db_handle db = 0;
  const char dpb[] = {isc_dpb_version1, isc_dpb_user_name, 6, 's', 'y', 's', 'd', 'b', 'a',
                      isc_dpb_password, 0};
  Check(fb, fb.attach_database(st, 0, file.c_str(), &db, sizeof dpb, dpb), st, "attach");
  Pairs master, detail;
  const auto t0 = Clock::now();
  isc_tr_handle tr = Start(fb, db);
  FetchBare(fb, db, kMasterSql, tr, master);
  FetchBare(fb, db, kDetailSql, tr, detail);
  const double s = Seconds(t0);
  rows = master.size() + detail.size();
  fb.commit_transaction(st, &tr);
  fb.detach_database(st, &db);
  return s;
}

// (b): what a search does before its walk.
double RoundComponents(const std::string& file, std::size_t& rows, std::size_t& keySetBytes) {
  TDataComponents c(TConnectionSettings{});
  c.DB.SetDatabaseName(file);
  c.DB.Open();
  const auto t0 = Clock::now();
  c.QMAS.SetSQL(kMasterSql);
  c.cdsMAS.Open();
  c.QDET.SetSQL(kDetailSql);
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
  int pairs = 1'000'000, rounds = 3;
  std::string file;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--pairs") pairs = std::atoi(argv[i + 1]);
    else if (arg == "--rounds") rounds = std::atoi(argv[i + 1]);
    else if (arg == "--db") file = argv[i + 1];
  }
  std::filesystem::path scratch;
  if (file.empty()) {
    std::string templ = (std::filesystem::temp_directory_path() / "bench-fetch-XXXXXX").string();
    if (!mkdtemp(templ.data())) return 1;
    scratch = templ;
    file = (scratch / "fetch.fdb").string();
  }
  std::filesystem::remove(file);

  try {
    TFbClient& fb = TFbClient::Load();
    const auto g0 = Clock::now();
    Generate(fb, file, pairs);
    std::printf("generated %d pairs per table in %.2f s (%.0f MiB file)\n", pairs, Seconds(g0),
                static_cast<double>(std::filesystem::file_size(file)) / (1 << 20));

    double bestBare = 1e9, bestComponents = 1e9;
    long rssBare = 0;
    std::size_t rows = 0, keySetBytes = 0;
    for (int r = 0; r < rounds; ++r) {
      const double a = RoundBare(fb, file, rows);
      rssBare = std::max(rssBare, PeakRssKb());
      const double b = RoundComponents(file, rows, keySetBytes);
      std::printf("round %d: (a) bare ISC loop %.3f s, (b) cdsMAS + cdsDET %.3f s, %zu rows\n",
                  r + 1, a, b, rows);
      bestBare = std::min(bestBare, a);
      bestComponents = std::min(bestComponents, b);
    }
    std::printf("best: (a) %.3f s, (b) %.3f s, ratio (b)/(a) %.3f (target <= 1.15)\n", bestBare,
                bestComponents, bestComponents / bestBare);
    std::printf("peak RSS: %.1f MiB after the bare loops, %.1f MiB in all; key sets hold %.1f MiB\n",
                static_cast<double>(rssBare) / 1024, static_cast<double>(PeakRssKb()) / 1024,
                static_cast<double>(keySetBytes) / (1 << 20));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_fetch: %s\n", e.what());
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
    return 1;
  }
  if (!scratch.empty()) std::filesystem::remove_all(scratch);
  return 0;
}
