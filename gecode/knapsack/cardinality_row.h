// cardinality_row.h - an implied row for a knapsack whose items are counted
// by its capacity. Defined in knapsack/cardinality_row.cpp; part of
// <twinsieve/gecode.h>.
#ifndef TWINSIEVE_GECODE_KNAPSACK_CARDINALITY_ROW_H
#define TWINSIEVE_GECODE_KNAPSACK_CARDINALITY_ROW_H

#include <climits>
#include <utility>
#include <vector>

#include <gecode/int.hh>

namespace twinsieve {

/// For a model holding sum w.x <= capacity (every w > 0) and profit = sum
/// p.x: no more than k items fit, k the count of the smallest weights whose
/// sum fits, so sum (w + lambda).x <= capacity + lambda*k holds for every
/// lambda >= 0. Picks the lambda that gives this row's relaxation the least
/// bound and posts knapsackRelaxation on it when that lowers the floor of the
/// capacity row's bound (it does when the weights are close to the profits,
/// e.g. p = w + constant, where the two bounds differ by nearly a constant
/// per item). A known solution's profit (known) that reaches the floor of the
/// capacity row's bound leaves nothing to prove: then nothing is posted.
/// conflicts lists pairs (i, j) of items the model allows at most one of
/// (x[i] + x[j] <= 1): k is then the most items that fit with one of each
/// pair at most, exact over connected groups of the pairs of up to 12 items
/// (their conflict-free sets enumerated); larger groups count as free of
/// pairs, which can only raise k.
/// Returns lambda, 0 when nothing was posted. Throws
/// Int::ArgumentSizeMismatch (also for a pair naming an item outside
/// 0..x.size()-1), Int::OutOfLimits (as knapsackRelaxation); lambda is kept
/// small enough that the row it posts stays within the same limits.
long long knapsackCardinalityRow(Gecode::Home home, const std::vector<long long>& w,
                                 const std::vector<long long>& p, const Gecode::BoolVarArgs& x,
                                 long long capacity, Gecode::IntVar profit,
                                 long long known = LLONG_MIN,
                                 const std::vector<std::pair<int, int>>& conflicts = {});

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_KNAPSACK_CARDINALITY_ROW_H
