#include "bigdb.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace bench {

const char* const kMasterSql =
    "select distinct PED_COD,EXP_COD from EXP_EXAMESPEDIDOS order by PED_COD,EXP_COD";
const char* const kDetailSql =
    "select distinct PED_COD,EXP_COD from LAU_LAUDO order by PED_COD,EXP_COD";

namespace {

// An ISC call returns zero on success and an error code otherwise. The message comes from the
// status vector that the same call filled, so the check has to come before st is used again.
void Check(TFbClient& fb, ISC_STATUS result, const ISC_STATUS* status, const char* what) {
  if (result) throw std::runtime_error(std::string(what) + ": " + fb.ErrorText(status));
}

// The generator writes; the bare fetch reads in the program's own read-only transaction.
const char kWriteTpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                          isc_tpb_nowait, isc_tpb_write};
const char kReadTpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                         isc_tpb_nowait, isc_tpb_read};

isc_tr_handle Start(TFbClient& fb, isc_db_handle& db, bool readOnly) {
  const char* tpb = readOnly ? kReadTpb : kWriteTpb;
  TFbTeb teb{&db, readOnly ? int(sizeof kReadTpb) : int(sizeof kWriteTpb), tpb};
  isc_tr_handle tr = 0;
  ISC_STATUS_ARRAY st;
  Check(fb, fb.start_multiple(st, &tr, 1, &teb), st, "start");
  return tr;
}

// The select of two key columns, prepared and described into da.
isc_stmt_handle PrepareTwoColumns(TFbClient& fb, isc_db_handle& db, const char* sql,
                                  isc_tr_handle& tr, XSQLDA* da) {
  ISC_STATUS_ARRAY st;
  isc_stmt_handle stmt = 0;
  Check(fb, fb.dsql_allocate_statement(st, &db, &stmt), st, "allocate");
  da->version = SQLDA_VERSION1;
  da->sqln = 2;
  Check(fb, fb.dsql_prepare(st, &tr, &stmt, 0, sql, 3, da), st, "prepare");
  return stmt;
}

void FetchBare(TFbClient& fb, isc_db_handle& db, const char* sql, isc_tr_handle& tr, Pairs& out) {
  ISC_STATUS_ARRAY st;
  alignas(XSQLDA) char raw[XSQLDA_LENGTH(2)] = {};
  XSQLDA* da = reinterpret_cast<XSQLDA*>(raw);
  isc_stmt_handle stmt = PrepareTwoColumns(fb, db, sql, tr, da);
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

// As a client reads VARCHAR keys: each value's bytes copied out of the fetch buffer.
void FetchBareText(TFbClient& fb, isc_db_handle& db, const char* sql, isc_tr_handle& tr,
                   TextPairs& out) {
  ISC_STATUS_ARRAY st;
  alignas(XSQLDA) char raw[XSQLDA_LENGTH(2)] = {};
  XSQLDA* da = reinterpret_cast<XSQLDA*>(raw);
  isc_stmt_handle stmt = PrepareTwoColumns(fb, db, sql, tr, da);
  std::vector<char> buffers[2];
  short nulls[2] = {};
  for (int i = 0; i < 2; ++i) {
    if ((da->sqlvar[i].sqltype & ~1) != SQL_VARYING) throw std::runtime_error("keys not VARCHAR");
    buffers[i].resize(sizeof(short) + static_cast<std::size_t>(da->sqlvar[i].sqllen));
    da->sqlvar[i].sqldata = buffers[i].data();
    da->sqlvar[i].sqlind = &nulls[i];
  }
  const auto value = [&](int i) {
    short n;
    std::memcpy(&n, buffers[i].data(), sizeof n);
    return std::string(buffers[i].data() + sizeof n, static_cast<std::size_t>(n));
  };
  Check(fb, fb.dsql_execute(st, &tr, &stmt, SQLDA_VERSION1, nullptr), st, "execute");
  ISC_STATUS r;
  while ((r = fb.dsql_fetch(st, &stmt, SQLDA_VERSION1, da)) == 0) out.emplace_back(value(0), value(1));
  if (r != 100) Check(fb, r, st, "fetch");
  fb.dsql_free_statement(st, &stmt, DSQL_drop);
}

isc_db_handle Attach(TFbClient& fb, const std::string& file, const char* charSet = nullptr) {
  std::string dpb = {isc_dpb_version1, isc_dpb_user_name, 6, 's', 'y', 's', 'd', 'b', 'a',
                     isc_dpb_password, 0};
  if (charSet) {
    dpb += {isc_dpb_lc_ctype, static_cast<char>(std::strlen(charSet))};
    dpb += charSet;
  }
  ISC_STATUS_ARRAY st;
  isc_db_handle db = 0;
  Check(fb, fb.attach_database(st, 0, file.c_str(), &db, static_cast<short>(dpb.size()), dpb.data()),
        st, "attach");
  return db;
}

// Generate's loop for text keys, in UTF-8 (the server converts to the column's character set).
// A master pair is (order code of p, exam code of p and j) for k = 8p + j; the order code holds
// p, and for one p the eight j give eight different exams, so the pairs are distinct. An orphan
// takes the order code of a p past the last master one.
std::string TextRowsBlock(int pairs) {
  const std::string n = std::to_string(pairs), past = std::to_string((pairs + 7) / 8);
  static const char* const units[] = {"Sé",      "Lapa",     "Penha",    "Butantã",
                                      "Jaçanã",  "Ipiranga", "Perdizes", "Jabaquara"};
  static const char* const exams[] = {
      "HEMOGRAMA-COMPLETO", "GLICEMIA-JEJUM", "COLESTEROL-TOTAL", "URÉIA-SÉRICA",
      "CREATININA",         "TRIGLICERÍDEOS", "ÁCIDO-ÚRICO",      "TSH-ULTRASSENSÍVEL",
      "T4-LIVRE-SÉRICO",    "FERRITINA",      "VITAMINA-D3",      "PROTEÍNA-C-REATIVA",
      "SÓDIO-SÉRICO",       "POTÁSSIO",       "CÁLCIO-IÔNICO",    "COAGULAÇÃO-TP"};
  const auto decode = [](const char* what, const char* const* texts, int count) {
    std::string sql = std::string("decode(") + what;
    for (int i = 0; i < count; ++i) sql += ", " + std::to_string(i) + ", '" + texts[i] + "'";
    return sql + ")";
  };
  const std::string unit = decode("mod(p, 8)", units, 8);
  const std::string year = " || '/' || (2019 + mod(p, 6))";
  return "execute block as declare i integer = 0; declare k integer; declare p integer; "
         "declare ped varchar(24) character set UTF8; declare exp varchar(24) character set UTF8; "
         "begin while (i < " + n + ") do begin "
         "k = mod(i * 7919, " + n + "); p = k / 8; "
         "exp = " + decode("mod(mod(k, 8) + 3 * p, 16)", exams, 16) + "; "
         "ped = " + unit + " || '-' || p" + year + "; "
         "insert into EXP_EXAMESPEDIDOS values (:ped, :exp); "
         "if (mod(k, 20) = 0) then ped = " + unit + " || '-' || (p + " + past + ")" + year + "; "
         "insert into LAU_LAUDO values (:ped, :exp); "
         "i = i + 1; end end";
}

}  // namespace

TOptions TOptions::Parse(int argc, char** argv) {
  TOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--text") o.Text = true;
    else if (i + 1 == argc) break;
    else if (arg == "--pairs") o.Pairs = std::atoi(argv[++i]);
    else if (arg == "--rounds") o.Rounds = std::atoi(argv[++i]);
    else if (arg == "--db") o.File = argv[++i];
    else ++i;
  }
  return o;
}

TScratchFile::TScratchFile(std::string file, const char* stem) : file_(std::move(file)) {
  if (file_.empty()) {
    // mkdtemp writes the generated suffix over the six X characters, so it needs a writable
    // string.
    std::string templ =
        (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("cannot make a temporary folder");
    folder_ = templ;
    file_ = (folder_ / (std::string(stem) + ".fdb")).string();
  } else if (std::filesystem::exists(file_)) {
    throw std::runtime_error("--db " + file_ + ": the file exists; name a new one");
  }
}

TScratchFile::~TScratchFile() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor. A file the
  // caller named leaves folder_ empty and stays on disk.
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

void Generate(TFbClient& fb, const std::string& file, int pairs, const char* textCharSet) {
  ISC_STATUS_ARRAY st;
  isc_db_handle db = 0;
  isc_tr_handle none = 0;
  const std::string create = "create database '" + file + "' user 'SYSDBA' page_size 16384";
  Check(fb, fb.dsql_execute_immediate(st, &db, &none, 0, create.c_str(), 3, nullptr), st, "create");
  const std::string n = std::to_string(pairs);
  std::vector<std::string> statements;
  if (textCharSet) {
    // Attached again in UTF-8, so that the block's texts are read as such.
    fb.detach_database(st, &db);
    db = Attach(fb, file, "UTF8");
    const std::string key = std::string("varchar(24) character set ") + textCharSet + " not null";
    for (const char* table : {"EXP_EXAMESPEDIDOS", "LAU_LAUDO", "RES_RESULTADO"})
      statements.push_back(std::string("create table ") + table + " (PED_COD " + key +
                           ", EXP_COD " + key + ")");
    statements.push_back(TextRowsBlock(pairs));
  } else {
    statements = {
        "create table EXP_EXAMESPEDIDOS (PED_COD integer not null, EXP_COD integer not null)",
        "create table LAU_LAUDO (PED_COD integer not null, EXP_COD integer not null)",
        "create table RES_RESULTADO (PED_COD integer not null, EXP_COD integer not null)",
        // 7919 is prime and shares no factor with a count made of 2s and 5s, so k runs through
        // every value below n once.
        "execute block as declare i integer = 0; declare k integer; begin "
        "while (i < " + n + ") do begin "
        "k = mod(i * 7919, " + n + "); "
        "insert into EXP_EXAMESPEDIDOS values (:k / 8, mod(:k, 8)); "
        "if (mod(k, 20) = 0) then insert into LAU_LAUDO values (:k / 8 + 100000000, mod(:k, 8)); "
        "else insert into LAU_LAUDO values (:k / 8, mod(:k, 8)); "
        "i = i + 1; end end",
    };
  }
  for (const std::string& sql : statements) {
    isc_tr_handle tr = Start(fb, db, false);
    Check(fb, fb.dsql_execute_immediate(st, &db, &tr, 0, sql.c_str(), 3, nullptr), st, sql.c_str());
    Check(fb, fb.commit_transaction(st, &tr), st, "commit");
  }
  fb.detach_database(st, &db);
}

void GenerateAndReport(TFbClient& fb, const std::string& file, int pairs,
                       const char* textCharSet) {
  const auto g0 = Clock::now();
  Generate(fb, file, pairs, textCharSet);
  const std::string kind = textCharSet ? std::string(" of ") + textCharSet + " text" : "";
  std::printf("generated %d pairs%s per table in %.2f s (%.0f MiB file)\n", pairs, kind.c_str(),
              Seconds(g0), static_cast<double>(std::filesystem::file_size(file)) / (1 << 20));
  std::fflush(stdout);
}

double RoundBare(TFbClient& fb, const std::string& file, std::size_t& rows, bool text) {
  ISC_STATUS_ARRAY st;
  isc_db_handle db = Attach(fb, file);
  Pairs master, detail;
  TextPairs textMaster, textDetail;
  const auto t0 = Clock::now();
  isc_tr_handle tr = Start(fb, db, true);
  if (text) {
    FetchBareText(fb, db, kMasterSql, tr, textMaster);
    FetchBareText(fb, db, kDetailSql, tr, textDetail);
  } else {
    FetchBare(fb, db, kMasterSql, tr, master);
    FetchBare(fb, db, kDetailSql, tr, detail);
  }
  const double s = Seconds(t0);
  rows = master.size() + detail.size() + textMaster.size() + textDetail.size();
  fb.commit_transaction(st, &tr);
  fb.detach_database(st, &db);
  return s;
}

}  // namespace bench
