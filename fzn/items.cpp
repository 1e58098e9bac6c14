// items.cpp - item keys and the items' Boolean variables.
#include "fzn/items.h"

#include <gecode/minimodel.hh>

#include <map>

namespace twinsieve {
namespace fzn {

using namespace Gecode;
using namespace Gecode::FlatZinc;

bool itemKey(FlatZincSpace& fg, const Term& t, int objective, long long& key) {
  if (t.isBool) {
    key = 2LL * t.index;
    return true;
  }
  // This test precedes the objective and domain tests, so Boolean 3 and an integer aliasing it
  // both get key 6 and itemRow can merge their coefficients.
  const int alias = fg.aliasBool2Int(t.index);
  if (alias >= 0) {
    key = 2LL * alias;
    return true;
  }
  if (t.index == objective) return false;
  const IntVar v = fg.iv[t.index];
  if (v.min() < 0 || v.max() > 1) return false;
  key = 2LL * t.index + 1;
  return true;
}

bool itemRow(FlatZincSpace& fg, const Row& row, int objective, ItemRow& out) {
  std::map<long long, std::size_t> at;
  out.clear();
  for (const Term& t : row.terms) {
    long long key = 0;
    // On failure out still holds the terms merged so far, so its contents count only when the
    // result is true.
    if (!itemKey(fg, t, objective, key)) return false;
    auto it = at.find(key);
    if (it == at.end()) {
      at.emplace(key, out.size());
      out.push_back({key, t.coef});
    } else {
      out[it->second].second += t.coef;
    }
  }
  // Zeros are dropped after the merge because 2x - 2x cancels only then; out may end up empty with
  // the result still true.
  ItemRow kept;
  for (const auto& kc : out)
    if (kc.second != 0) kept.push_back(kc);
  out.swap(kept);
  return true;
}

BoolVarArgs itemVars(FlatZincSpace& fg, const std::vector<long long>& keys) {
  BoolVarArgs x(static_cast<int>(keys.size()));
  for (int j = 0; j < x.size(); ++j) {
    const long long key = keys[static_cast<std::size_t>(j)];
    if (key % 2 == 0) {
      x[j] = fg.bv[static_cast<int>(key / 2)];
    } else {
      // Each call creates a new Boolean for an odd key: two calls with key 7 channel two separate
      // variables to iv[3].
      BoolVar b(fg, 0, 1);
      channel(fg, b, fg.iv[static_cast<int>(key / 2)]);
      x[j] = b;
    }
  }
  return x;
}

}  // namespace fzn
}  // namespace twinsieve
