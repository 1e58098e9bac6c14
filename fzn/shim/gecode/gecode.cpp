// gecode.cpp (TEMPORARY stand-in) - linear-only versions of the Gecode
// module's knapsack API; see gecode.h beside it.
#include "gecode/gecode.h"

#include <gecode/minimodel.hh>

namespace twinsieve {
using namespace Gecode;

// Two independent equalities over the same x: once every item is fixed, load and profit are fixed
// too.
void knapsack(Home home, const IntArgs& w, const IntArgs& p, const BoolVarArgs& x, IntVar load,
              IntVar profit, IntPropLevel ipl) {
  linear(home, w, x, IRT_EQ, load, ipl);
  linear(home, p, x, IRT_EQ, profit, ipl);
}
void knapsack(Home home, const IntArgs& w, const IntArgs& p, const IntVarArgs& x, IntVar load,
              IntVar profit, IntPropLevel ipl) {
  // Integer variables may have wider domains, so 0/1 must be imposed here; BoolVarArgs has it by
  // type.
  dom(home, x, 0, 1);
  linear(home, w, x, IRT_EQ, load, ipl);
  linear(home, p, x, IRT_EQ, profit, ipl);
}
// Enforces nothing, so a caller must post the row and the profit definition itself.
void knapsackRelaxation(Home, const std::vector<long long>&, const std::vector<long long>&,
                        const BoolVarArgs&, long long, IntVar) {}
void knapsackRelaxation(Home, const std::vector<long long>&, const std::vector<long long>&,
                        const IntVarArgs&, long long, IntVar) {}
void multiknapsack(Home home, const IntArgs& p, const IntArgs& w, const IntArgs& b,
                   const BoolVarArgs& x, IntVar profit, IntPropLevel ipl) {
  const int n = x.size();
  for (int i = 0; i < b.size(); ++i) {
    IntArgs row(n);
    // w is stored row by row: with n = 3, row 1 reads w[3] to w[5]. It needs b.size() * n entries.
    for (int j = 0; j < n; ++j) row[j] = w[i * n + j];
    linear(home, row, x, IRT_LQ, b[i], ipl);
  }
  linear(home, p, x, IRT_EQ, profit, ipl);
}
}  // namespace twinsieve
