/*
 * Holds the fixed list of checkable relations and searches it by label; the pointers and the span
 * stay valid while the program runs.
 */
#include "relations.h"

namespace {
const TRelation kRelations[] = {
    {"EXP <-> LAU", "EXP_EXAMESPEDIDOS", "LAU_LAUDO", {"PED_COD", "EXP_COD"}},
    {"LAU <-> RES", "LAU_LAUDO", "RES_RESULTADO", {"PED_COD", "EXP_COD"}},
};
}  // namespace

std::span<const TRelation> Relations() { return kRelations; }

const TRelation* FindRelation(const std::string& label) {
  for (const TRelation& r : kRelations)
    if (r.Label == label) return &r;
  return nullptr;
}
