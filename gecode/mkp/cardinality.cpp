// cardinality.cpp - the range of item counts an improving solution can have
// (two LPs turned into exact single-row bounds on sum x) and the surrogate
// row and exact profit bound per count; see cardinality.h.
#include "gecode/mkp/cardinality.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "gecode/mkp/exact.h"

namespace twinsieve {

namespace {

// The exact Dantzig bound of `row` (the box alone when the row is trivial),
// rounded down; false when no point of the box meets the row.
bool rowBound(long long n, const long long* p, const SurrogateRow& row, const long long* lo,
              const long long* hi, long long& bound) {
  if (row.infeasible) return false;
  std::vector<long long> zero;
  const long long* a = row.weight.data();
  long long c = row.capacity;
  if (row.trivial) {
    zero.assign(n, 0);
    a = zero.data();
    c = 0;
  }
  __int128 num = 0, den = 1;
  if (!dantzigBound(n, p, a, c, lo, hi, num, den)) return false;
  bound = static_cast<long long>(floorDiv(num, den));  // within long long: a row's bound
  return true;
}

// The rows W x <= b followed by `extra` more rows of n weights each.
void appendRows(long long n, long long m, const long long* w, const long long* b,
                const std::vector<std::vector<long long>>& extra, const std::vector<long long>& cap,
                std::vector<long long>& ww, std::vector<long long>& bb) {
  ww.assign(w, w + m * n);
  bb.assign(b, b + m);
  for (std::size_t r = 0; r < extra.size(); ++r) {
    ww.insert(ww.end(), extra[r].begin(), extra[r].end());
    bb.push_back(cap[r]);
  }
}

}  // namespace

SurrogateRow cardinalityRow(long long n, long long m, const long long* p, const long long* w,
                            const long long* b, const long long* lo, const long long* hi,
                            long long k) {
  // sum x = k as sum x <= k and -sum x <= -k: their two multipliers fold into
  // one of either sign.
  std::vector<long long> ww, bb;
  appendRows(n, m, w, b, {std::vector<long long>(n, 1), std::vector<long long>(n, -1)}, {k, -k}, ww,
             bb);
  return surrogateRow(n, m + 2, p, ww.data(), bb.data(), lo, hi);
}

bool cardinalityLimit(long long n, long long m, const long long* p, const long long* w,
                      const long long* b, const long long* lo, const long long* hi, bool hasFloor,
                      long long floor, bool most, long long& limit) {
  std::vector<long long> ww, bb;
  std::vector<std::vector<long long>> extra;
  std::vector<long long> cap;
  if (hasFloor) {  // p x >= floor as -p x <= -floor
    extra.emplace_back(n);
    for (long long j = 0; j < n; ++j) extra.back()[j] = -p[j];
    cap.push_back(-floor);
  }
  appendRows(n, m, w, b, extra, cap, ww, bb);
  const std::vector<long long> objective(n, most ? 1 : -1);
  const SurrogateRow row = surrogateRow(n, static_cast<long long>(bb.size()), objective.data(),
                                        ww.data(), bb.data(), lo, hi);
  return rowBound(n, objective.data(), row, lo, hi, limit);
}

CardinalityPlan cardinalityPlan(long long n, long long m, const long long* p, const long long* w,
                                const long long* b, const long long* lo, const long long* hi,
                                bool hasIncumbent, long long incumbent) {
  CardinalityPlan plan;
  plan.bound.assign(n + 1, LLONG_MIN);
  plan.rows.assign(n + 1, SurrogateRow());
  const long long fixedIn = std::accumulate(lo, lo + n, 0LL), freeMost = std::accumulate(hi, hi + n, 0LL);
  const long long outside = hasIncumbent ? incumbent : LLONG_MIN;
  long long most = 0, least = 0;
  const bool any =
      (!hasIncumbent || incumbent < LLONG_MAX) &&
      cardinalityLimit(n, m, p, w, b, lo, hi, hasIncumbent, incumbent + hasIncumbent, true, most) &&
      cardinalityLimit(n, m, p, w, b, lo, hi, hasIncumbent, incumbent + hasIncumbent, false, least);
  plan.kMin = any ? std::max(fixedIn, -least) : 1;
  plan.kMax = any ? std::min(freeMost, most) : 0;
  for (long long k = 0; k <= n; ++k) {
    if (k < plan.kMin || k > plan.kMax) {
      if (k >= fixedIn && k <= freeMost) plan.bound[k] = outside;
      continue;
    }
    plan.rows[k] = cardinalityRow(n, m, p, w, b, lo, hi, k);
    long long bound = 0;
    if (!rowBound(n, p, plan.rows[k], lo, hi, bound)) continue;  // proven: no point with sum x = k
    plan.bound[k] = bound;
    if (!hasIncumbent || bound > incumbent) plan.order.push_back(static_cast<int>(k));
  }
  std::stable_sort(plan.order.begin(), plan.order.end(), [&](int a, int c) {
    if (plan.bound[a] != plan.bound[c]) return plan.bound[a] > plan.bound[c];
    return plan.rows[a].lpValue > plan.rows[c].lpValue;
  });
  return plan;
}

}  // namespace twinsieve
