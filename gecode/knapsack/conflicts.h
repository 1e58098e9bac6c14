// conflicts.h - internal to the Gecode module: pairs of items of which a
// model allows one at most (x[i] + x[j] <= 1), and what they leave of the
// count of items that fit; read by the knapsack heuristic and the count row.
#ifndef TWINSIEVE_GECODE_KNAPSACK_CONFLICTS_H
#define TWINSIEVE_GECODE_KNAPSACK_CONFLICTS_H

#include <utility>
#include <vector>

namespace twinsieve {
namespace detail {

// Under conflicts that allow one item of each pair at most (weights w > 0):
// most, the most items whose weights add up to at most capacity, and keep,
// a set of items free of conflicts that holds most such items.
//
// Exact over the connected parts of the conflicts of up to maxPart items
// (their sets free of conflicts enumerated; per count, a lightest one) while
// those parts hold up to maxPaired items in all; the conflicts of the other
// parts are left out of the count, which can only raise it, and keep holds
// a set free of conflicts of theirs, lightest first.
struct ConflictPlan {
  long long most = 0;
  std::vector<char> keep;
};
ConflictPlan conflictPlan(const std::vector<long long>& w, long long capacity,
                          const std::vector<std::pair<int, int>>& conflicts);

}  // namespace detail
}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_KNAPSACK_CONFLICTS_H
