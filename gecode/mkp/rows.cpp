// rows.cpp - the rows of a multidimensional knapsack with Gecode's linear,
// a relaxation propagator per row, and one more on the surrogate row weighed
// by the LP's duals; see rows.h.
#include "gecode/mkp/rows.h"

#include <vector>

#include "gecode/gecode.h"
#include "gecode/mkp/surrogate.h"

namespace twinsieve {

using namespace Gecode;

void postRows(Home home, const Mkp& problem, const BoolVarArgs& x, IntVar profit, bool sums,
              bool rowPropagators, IntPropLevel ipl) {
  const long long n = problem.n, m = problem.m;
  if (sums) {
    // Element by element: Gecode's IntArgs of an empty std::vector reads v[0].
    IntArgs p(static_cast<int>(n));
    for (long long j = 0; j < n; ++j) p[static_cast<int>(j)] = static_cast<int>(problem.p[static_cast<std::size_t>(j)]);
    linear(home, p, x, IRT_EQ, profit, ipl);
  }
  for (long long i = 0; i < m; ++i) {
    IntArgs row(static_cast<int>(n));
    long long most = 0;  // the row's largest activity: at most b[i] means it never binds
    for (long long j = 0; j < n; ++j) {
      row[j] = static_cast<int>(problem.row(i)[j]);
      if (row[j] > 0) most += row[j];
    }
    const long long bi = problem.b[static_cast<std::size_t>(i)];
    if (sums) linear(home, row, x, IRT_LQ, static_cast<int>(bi), ipl);
    if (rowPropagators && most > bi && !home.failed())
      knapsackRelaxation(home, std::vector<long long>(problem.row(i), problem.row(i) + n), problem.p,
                         x, bi, profit);
  }
}

void postSurrogate(Home home, const Mkp& problem, const BoolVarArgs& x, IntVar profit,
                   bool rowPropagators) {
  // The box as it stands: variables assigned before posting enter the LP as
  // fixed, so the duals fit the problem that is left.
  const SurrogateRow s = surrogateRow(problem, Box::of(x));
  if (s.infeasible) {
    home.fail();
    return;
  }
  // A single weighted row is that row again (up to the divided-out factor,
  // which may tighten its capacity): post it only when it differs.
  long long used = 0, last = -1;
  for (long long i = 0; i < problem.m; ++i)
    if (!s.trivial && s.multiplier[i] != 0) ++used, last = i;
  const bool repeatsARow = used == 1 && rowPropagators && s.divisor == 1 &&
                           s.capacity == problem.b[static_cast<std::size_t>(last)];
  if (!s.trivial && !repeatsARow) knapsackRelaxation(home, s.weight, problem.p, x, s.capacity, profit);
}

}  // namespace twinsieve
