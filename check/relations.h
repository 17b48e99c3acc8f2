#pragma once
#include <span>
#include <string>

#include "keyvalues.h"

struct TRelation {
  std::string Label;
  std::string MasterTable;
  std::string DetailTable;
  TKeyColumns KeyColumns;
};

// The relations the user can check, in list order.
std::span<const TRelation> Relations();

// The row whose label equals the text exactly, or nullptr.
const TRelation* FindRelation(const std::string& label);
