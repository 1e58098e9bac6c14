// cardinality_row.cpp - the implied count row of a knapsack: the capacity
// row with every weight raised by lambda and the capacity by lambda times the
// most items that fit, lambda chosen for the least relaxation bound.
#include "gecode/knapsack/cardinality_row.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "gecode/knapsack/checks.h"
#include "gecode/knapsack/conflicts.h"
#include "gecode/knapsack/knapsack.h"
#include "twinsieve/twinsieve.h"

namespace twinsieve {
namespace {

using namespace Gecode;

// The linear relaxation's bound of max p.x, (w + lambda).x <= capacity, over
// the items of positive profit; only for choosing lambda.
double relaxationBound(const std::vector<long long>& w, const std::vector<long long>& p,
                       double capacity, long long lambda, std::vector<std::size_t>& order) {
  order.clear();
  for (std::size_t i = 0; i < w.size(); ++i)
    if (p[i] > 0) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return static_cast<__int128>(p[a]) * (w[b] + lambda) > static_cast<__int128>(p[b]) * (w[a] + lambda);
  });
  double bound = 0, room = capacity;
  for (std::size_t i : order) {
    const double a = static_cast<double>(w[i] + lambda);
    if (a <= room) {
      room -= a;
      bound += static_cast<double>(p[i]);
    } else {
      bound += static_cast<double>(p[i]) * room / a;
      break;
    }
  }
  return bound;
}

}  // namespace

long long knapsackCardinalityRow(Home home, const std::vector<long long>& w,
                                 const std::vector<long long>& p, const BoolVarArgs& x,
                                 long long capacity, IntVar profit, long long known,
                                 const std::vector<std::pair<int, int>>& conflicts) {
  if (w.size() != p.size() || static_cast<long long>(w.size()) != x.size())
    throw Int::ArgumentSizeMismatch("twinsieve::knapsackCardinalityRow");
  // The row posted is the core's: its numeric contract bounds w and p, and
  // lambda is kept so that the row's weights do not pass it either.
  const __int128 weightSum = detail::checkedMagnitude(w, "twinsieve::knapsackCardinalityRow");
  detail::checkedMagnitude(p, "twinsieve::knapsackCardinalityRow");
  detail::checkPairs(conflicts, w.size(), "twinsieve::knapsackCardinalityRow");
  if (home.failed() || w.empty()) return 0;
  long long most = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i] <= 0) return 0;
    most = std::max(most, p[i]);
  }
  const __int128 lambdaRoom = (Twinsieve::sumLimit - weightSum) / static_cast<__int128>(w.size());
  if (most > lambdaRoom) most = static_cast<long long>(lambdaRoom);
  const long long k = detail::conflictPlan(w, capacity, conflicts).most;
  if (k == static_cast<long long>(w.size()) || most <= 0) return 0;  // the count never binds
  // The bound is unimodal in lambda; a ternary search over the integers
  // finds its least value well enough (any lambda >= 0 gives a valid row).
  std::vector<std::size_t> order;
  auto bound = [&](long long lambda) {
    return relaxationBound(w, p, static_cast<double>(capacity) + static_cast<double>(lambda) * k,
                           lambda, order);
  };
  if (static_cast<double>(known) >= std::floor(bound(0))) return 0;
  long long lo = 0, hi = most;
  while (hi - lo > 2) {
    const long long m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if (bound(m1) <= bound(m2)) hi = m2;
    else lo = m1;
  }
  long long lambda = lo;
  for (long long l = lo + 1; l <= hi; ++l)
    if (bound(l) < bound(lambda)) lambda = l;
  // Only when the floor of the bound drops, and not when a known solution
  // reaches the capacity row's floor already.
  const double plain = std::floor(bound(0));
  if (static_cast<double>(known) >= plain) return 0;
  if (lambda == 0 || std::floor(bound(lambda)) >= plain) return 0;
  const __int128 rowCapacity = static_cast<__int128>(capacity) + static_cast<__int128>(lambda) * k;
  // The row's weights add up to at most the limit: a larger capacity never binds.
  if (rowCapacity > Twinsieve::sumLimit) return 0;
  std::vector<long long> row(w);
  for (long long& v : row) v += lambda;
  knapsackRelaxation(home, row, p, x, static_cast<long long>(rowCapacity), profit);
  return lambda;
}

}  // namespace twinsieve
