// heuristic.h - a good 0/1 point of one knapsack row before the search: the
// heuristic alone, and the heuristic handed to the root-solution brancher.
// Defined in knapsack/heuristic.cpp; part of <twinsieve/gecode.h>.
#ifndef TWINSIEVE_GECODE_KNAPSACK_HEURISTIC_H
#define TWINSIEVE_GECODE_KNAPSACK_HEURISTIC_H

#include <utility>
#include <vector>

#include <gecode/int.hh>

namespace twinsieve {

/// What the knapsack heuristic found.
struct KnapsackHeuristicResult {
  bool found = false;       ///< values fit the capacity
  std::vector<int> values;  ///< a 0/1 value per item
  long long load = 0;       ///< sum of w[i]*values[i]
  long long profit = 0;     ///< sum of p[i]*values[i]
  long long coreItems = 0;  ///< the items its exact core program looked at
  double seconds = 0;       ///< its time
};
/// The former name of KnapsackHeuristicResult, kept for source compatibility.
using RootSolutionStatistics = KnapsackHeuristicResult;

/// @name The knapsack heuristic
//@{
/// A 0/1 point of sum w[i]*x[i] <= capacity with a high sum p[i]*x[i]:
/// greedy in decreasing profit per weight (exact integer comparisons; items
/// of either sign normalised first), improved by an exact dynamic program
/// over a window of items around the first one the greedy cannot take,
/// bounded by the capacity left to that window, then by exchanges of one
/// item taken for one left out while one gains; and the best point of the
/// propagator's exact core program (states of weight and profit grown
/// outwards from that item) within 2^22 states, when better. Never above the
/// optimum, always within the capacity when found. Throws Int::ArgumentSizeMismatch
/// when p.size() != w.size(), Int::OutOfLimits when the absolute values of
/// w, or those of p, add up to more than Twinsieve::sumLimit (2^62).
KnapsackHeuristicResult knapsackHeuristic(const std::vector<long long>& w,
                                          const std::vector<long long>& p, long long capacity);
/// The same for a model that also holds x[i] + x[j] <= 1 for each pair of
/// conflicts (every w > 0, else the conflicts are not looked at): the
/// heuristic runs on the items of a set free of conflicts that holds as many
/// items within the capacity as any solution can (per connected group of the
/// pairs, its lightest conflict-free set of the size that count needs), so
/// that its assignment holds every pair. Also throws
/// Int::ArgumentSizeMismatch for a pair naming an item outside
/// 0..w.size()-1.
KnapsackHeuristicResult knapsackHeuristic(const std::vector<long long>& w,
                                          const std::vector<long long>& p, long long capacity,
                                          const std::vector<std::pair<int, int>>& conflicts);
//@}

/// @name The heuristic as the first solution
//@{
/// For a model holding knapsack(home, w, p, x, load, profit) and maximising
/// profit: runs the heuristic with capacity load.max() (the items assigned
/// already counted as they are) and posts rootSolution with its assignment
/// when it found one. Post it before the model's branchers. Throws
/// Int::ArgumentSizeMismatch, Int::NotZeroOne (an IntVar item's domain
/// outside 0..1), and what knapsackHeuristic throws.
KnapsackHeuristicResult knapsackRootSolution(Gecode::Home home, const Gecode::IntArgs& w,
                                             const Gecode::IntArgs& p,
                                             const Gecode::BoolVarArgs& x, Gecode::IntVar load,
                                             Gecode::IntVar profit);
KnapsackHeuristicResult knapsackRootSolution(Gecode::Home home, const Gecode::IntArgs& w,
                                             const Gecode::IntArgs& p,
                                             const Gecode::IntVarArgs& x, Gecode::IntVar load,
                                             Gecode::IntVar profit);
//@}

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_KNAPSACK_HEURISTIC_H
