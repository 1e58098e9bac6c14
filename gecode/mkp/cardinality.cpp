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
bool rowBound(const std::vector<long long>& p, const SurrogateRow& row, const Box& box,
              long long& bound) {
  if (row.infeasible) return false;
  __int128 num = 0, den = 1;
  const bool met = row.trivial
                       ? dantzigBound(p, std::vector<long long>(p.size(), 0), 0, box, num, den)
                       : dantzigBound(p, row.weight, row.capacity, box, num, den);
  if (!met) return false;
  bound = static_cast<long long>(floorDiv(num, den));  // within long long: a row's bound
  return true;
}

}  // namespace

SurrogateRow cardinalityRow(const Mkp& problem, const Box& box, long long k) {
  // sum x = k as sum x <= k and -sum x <= -k: their two multipliers fold into
  // one of either sign.
  return surrogateRow(problem.withCount(k), box);
}

bool cardinalityLimit(const Mkp& problem, const Box& box, bool hasFloor, long long floor, bool most,
                      long long& limit) {
  const long long n = problem.n;
  Mkp rows = problem;
  if (hasFloor) {  // p x >= floor as -p x <= -floor
    std::vector<long long> minus(static_cast<std::size_t>(n));
    for (long long j = 0; j < n; ++j) minus[j] = -problem.p[j];
    rows = problem.withRow(minus, -floor);
  }
  const Mkp counting = rows.withProfit(std::vector<long long>(static_cast<std::size_t>(n), most ? 1 : -1));
  return rowBound(counting.p, surrogateRow(counting, box), box, limit);
}

CardinalityPlan cardinalityPlan(const Mkp& problem, const Box& box,
                                bool hasIncumbent, long long incumbent) {
  const long long n = problem.n;
  const long long *lo = box.lo.data(), *hi = box.hi.data();
  CardinalityPlan plan;
  plan.bound.assign(n + 1, LLONG_MIN);
  plan.rows.assign(n + 1, SurrogateRow());
  const long long fixedIn = std::accumulate(lo, lo + n, 0LL), freeMost = std::accumulate(hi, hi + n, 0LL);
  const long long outside = hasIncumbent ? incumbent : LLONG_MIN;
  long long most = 0, least = 0;
  const bool any =
      (!hasIncumbent || incumbent < LLONG_MAX) &&
      cardinalityLimit(problem, box, hasIncumbent, incumbent + hasIncumbent, true, most) &&
      cardinalityLimit(problem, box, hasIncumbent, incumbent + hasIncumbent, false, least);
  plan.kMin = any ? std::max(fixedIn, -least) : 1;
  plan.kMax = any ? std::min(freeMost, most) : 0;
  for (long long k = 0; k <= n; ++k) {
    if (k < plan.kMin || k > plan.kMax) {
      if (k >= fixedIn && k <= freeMost) plan.bound[k] = outside;
      continue;
    }
    plan.rows[k] = cardinalityRow(problem, box, k);
    long long bound = 0;
    if (!rowBound(problem.p, plan.rows[k], box, bound)) continue;  // proven: no point with sum x = k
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
