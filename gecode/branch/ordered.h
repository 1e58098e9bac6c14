// ordered.h - internal to the Gecode module: 0/1 items branched in a given
// order, each to a value of its own first, optionally with a limit on the
// second alternatives along a path (limited discrepancy search). For the
// searches before the proof, the finder's item branching and the
// benchmarks, which all branch this way. Defined in branch/ordered.cpp.
#ifndef TWINSIEVE_GECODE_BRANCH_ORDERED_H
#define TWINSIEVE_GECODE_BRANCH_ORDERED_H

#include <vector>

#include <gecode/int.hh>

namespace twinsieve {
namespace detail {

// Posts a brancher over x[order[0]], x[order[1]], ... (an item assigned
// already is passed over): the first free one set to first[j] (0 or 1,
// indexed by item, not by place in order), then to the other value. With
// first empty, 1 first for every item. Items of x that order leaves out are
// not branched on.
// With discrepancies >= 0, at most that many second alternatives are taken
// along a path: once they are spent, each choice has its first alternative
// alone, so the search meets the points that differ from the first values
// in at most that many branched items (wherever in the order those are).
// Without a limit (discrepancies < 0) the tree is that of Gecode's
// branch(home, ordered, BOOL_VAR_NONE(), BOOL_VAL_MAX()) or of BOOL_VAL
// with first, over the items in order.
void branchInOrder(Gecode::Home home, const Gecode::BoolVarArgs& x, const std::vector<int>& order,
                   const std::vector<int>& first = {}, int discrepancies = -1);

}  // namespace detail
}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_BRANCH_ORDERED_H
