// multiknapsack.cpp - twinsieve::multiknapsack: the rows of a
// multidimensional 0/1 knapsack posted with Gecode's linear, a relaxation
// propagator per row, and one more on the surrogate row weighed by the LP's
// duals, which carries the LP bound of all rows together into the search.
#include <gecode/int.hh>

#include <vector>

#include "gecode/gecode.h"
#include "gecode/surrogate.h"

namespace twinsieve {

using namespace Gecode;

void multiknapsack(Home home, const IntArgs& p, const IntArgs& w, const IntArgs& b,
                   const BoolVarArgs& x, IntVar profit, IntPropLevel ipl) {
  multiknapsack(home, p, w, b, x, profit, MultiknapsackOptions(), ipl);
}

void multiknapsack(Home home, const IntArgs& p, const IntArgs& w, const IntArgs& b,
                   const BoolVarArgs& x, IntVar profit, const MultiknapsackOptions& options,
                   IntPropLevel ipl) {
  const long long n = x.size(), m = b.size();
  if (p.size() != n || static_cast<long long>(w.size()) != m * n)
    throw Int::ArgumentSizeMismatch("twinsieve::multiknapsack");
  for (int v : p) Int::Limits::check(v, "twinsieve::multiknapsack");
  for (int v : w) Int::Limits::check(v, "twinsieve::multiknapsack");
  for (int v : b) Int::Limits::check(v, "twinsieve::multiknapsack");
  GECODE_POST;

  linear(home, p, x, IRT_EQ, profit, ipl);
  std::vector<long long> pl(p.begin(), p.end());
  std::vector<long long> wl(w.begin(), w.end()), bl(b.begin(), b.end());
  for (long long i = 0; i < m; ++i) {
    IntArgs row(static_cast<int>(n));
    long long most = 0;  // the row's largest activity: at most b[i] means it never binds
    for (long long j = 0; j < n; ++j) {
      row[j] = w[i * n + j];
      if (row[j] > 0) most += row[j];
    }
    linear(home, row, x, IRT_LQ, b[i], ipl);
    if (options.rowPropagators && most > b[i] && !home.failed())
      knapsackRelaxation(home, std::vector<long long>(wl.begin() + i * n, wl.begin() + (i + 1) * n),
                         pl, x, b[i], profit);
  }
  if (!options.surrogate || m == 0 || home.failed()) return;

  // The box as it stands: variables assigned before posting enter the LP as
  // fixed, so the duals fit the problem that is left.
  std::vector<long long> lo(n), hi(n);
  for (long long j = 0; j < n; ++j) {
    lo[j] = x[j].min();
    hi[j] = x[j].max();
  }
  const SurrogateRow s = surrogateRow(n, m, pl.data(), wl.data(), bl.data(), lo.data(), hi.data());
  if (s.infeasible) {
    home.fail();
    return;
  }
  if (s.trivial) return;
  // A single weighted row is that row again (up to the divided-out factor,
  // which may tighten its capacity): post it only when it differs.
  long long used = 0, last = -1;
  for (long long i = 0; i < m; ++i)
    if (s.multiplier[i] != 0) ++used, last = i;
  if (used == 1 && options.rowPropagators && s.divisor == 1 &&
      s.capacity == b[last])
    return;
  knapsackRelaxation(home, s.weight, pl, x, s.capacity, profit);
}

}  // namespace twinsieve
