// cardinality.h - the number of items an improving solution of a
// multidimensional knapsack can hold, and one surrogate row per such number:
// the rows and the equation sum x = k added up with non-negative integer
// multipliers from the LP with that equation (its multiplier may take either
// sign), so the row holds at every 0/1 point of the rows with sum x = k.
// Every bound here is exact (integers, the single-row Dantzig bound); CLP
// only chooses the multipliers.
#ifndef TWINSIEVE_GECODE_CARDINALITY_H
#define TWINSIEVE_GECODE_CARDINALITY_H

#include <climits>
#include <vector>

#include "gecode/mkp/problem.h"
#include "gecode/mkp/surrogate.h"

namespace twinsieve {

// The surrogate row of max p x s.t. W x <= b, sum x = k, lo <= x <= hi. Its
// `infeasible` is an exact proof that no point of the box meets the rows with
// sum x = k.
SurrogateRow cardinalityRow(const Mkp& problem, const Box& box,
                            long long k);

// An exact integer upper bound on sum x (most = true) or on -sum x (false)
// over the points of the box that meet the rows and, with `hasFloor`, reach
// p x >= floor. False when such points are proven not to exist.
bool cardinalityLimit(const Mkp& problem, const Box& box, bool hasFloor,
                      long long floor, bool most, long long& limit);

// What the search on the cardinality needs, built once for a box.
struct CardinalityPlan {
  // bound[k] (k = 0..n): every point of the box that meets the rows with
  // sum x = k has p x <= bound[k]; LLONG_MIN when no such point exists.
  std::vector<long long> bound;
  // rows[k]: the row for sum x = k (trivial outside kMin..kMax).
  std::vector<SurrogateRow> rows;
  long long kMin = 0, kMax = -1;  // the numbers an improving point can hold
  std::vector<int> order;         // kMin..kMax, most promising first
};

// With `hasIncumbent`, only points with p x > incumbent count as improving:
// for k outside kMin..kMax bound[k] is then at most the incumbent.
CardinalityPlan cardinalityPlan(const Mkp& problem, const Box& box,
                                bool hasIncumbent, long long incumbent);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_CARDINALITY_H
