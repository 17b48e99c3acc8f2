#pragma once
#include <string>
#include <string_view>

#include "interfaces.h"
#include "keyvalues.h"

// The key columns joined by the separator, nothing before the first or after the last.
std::string JoinKeyFields(const std::string& separator, const TKeyColumns& keys);

// The key columns' values of the row source's current row, in key-column order.
TKeyValues DetailKeyValues(const IKeySet& rowSource, const TKeyColumns& keys);
// The same into an array the caller keeps, so a walk reuses one.
void DetailKeyValues(const IKeySet& rowSource, const TKeyColumns& keys, TKeyValues& values);

// "delete from <detail> where <col> = <value> and ...;" naming exactly one key pair.
std::string DeleteStatement(const std::string& detailTable, const TKeyColumns& keys,
                            const TKeyValues& values);

// Appends x'<bytes as upper-case hex>'.
void AppendHex(std::string& out, std::string_view bytes);

// part * 100 / whole, truncated; the product is formed in 64 bits.
int Percent(int part, int whole);

// "Analisando item <row> de <count>    <percent>%"
std::string StatusText(int row, int count);
void StatusText(int row, int count, std::string& into);

struct TScanComponents {
  IQuery& QMAS;
  IQuery& QDET;
  IKeySet& cdsMAS;
  IKeySet& cdsDET;
};

// Lists a delete statement for every detail key pair missing from the master table. The detail
// keys are read before the master keys, so a pair committed in between is never listed.
// However it ends, QMAS, QDET, cdsMAS and cdsDET are closed, in that order.
void CheckRelation(IScanView& view, const TScanComponents& c, const std::string& masterTable,
                   const std::string& detailTable, const TKeyColumns& keys);
