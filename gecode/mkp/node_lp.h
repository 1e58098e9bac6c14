// node_lp.h - the LP of a multidimensional knapsack solved again in the
// search and held by one propagator (node_lp.cpp).
#ifndef TWINSIEVE_GECODE_MKP_NODE_LP_H
#define TWINSIEVE_GECODE_MKP_NODE_LP_H

#include <gecode/int.hh>

#include <memory>
#include <vector>

#include "gecode/mkp/problem.h"

namespace twinsieve {

// One surrogate row a x <= c, immutable once built and shared by the spaces
// below the node that built it, with the LP basis it came from (the warm
// start of the next solve on the path) and its candidates for the critical
// item: the items free where it was built of positive profit and weight
// after complementing negative weights, by decreasing efficiency.
struct HeldRow {
  std::vector<long long> a;
  long long c = 0;
  std::vector<int> byEfficiency;
  std::vector<unsigned char> basis;
  bool fromBasis = false;  // the row's duals are those of `basis`
};

// The critical ratio rn / rd of `row` on the free items of x (its Dantzig
// bound's, exact), given the room that the assigned items and the free ones
// of negative weight (complemented) leave; rn and rd stay as they are when
// every candidate fits.
void criticalRatio(const HeldRow& row, const long long* p,
                   const Gecode::ViewArray<Gecode::Int::BoolView>& x, __int128 room, long long& rn,
                   long long& rd);

// The row the node LP holds, shared with a brancher of the same space (the
// LP's reduced costs on a node's box follow from it). Made with a home, it
// lives in that space and its clones; default-made, it links nothing.
class NodeLpLink : public Gecode::LocalHandle {
 public:
  NodeLpLink() = default;
  explicit NodeLpLink(Gecode::Home home);
  void update(Gecode::Space& home, NodeLpLink& other);
  // Null before the first solve on the path, or when nothing is linked.
  const HeldRow* row() const;
  void hold(std::shared_ptr<const HeldRow> row);
};

// Solves the LP of the rows W x <= b on the box of a node each time `step`
// more items are assigned along a path (and at the first propagation), and
// holds the surrogate row of the tightest: a propagator that fails the node
// when the row's exact bound falls below profit.min, bounds profit.max and
// fixes each item whose reduced cost on the row exceeds the bound's margin
// over profit.min. With exactBudget > 0, at the row's
// fixpoint also the exact check of the row with the count (the rows of all 1
// or all -1 among W x <= b): the node fails when no 0/1 point of the box
// meets both at profit >= profit.min, decided within exactBudget moves; only
// on nodes whose free items times the rows checked are at most exactSize
// (0: on every node). Each row it holds is shown to `link`.
void postNodeLp(Gecode::Home home, const Gecode::BoolVarArgs& x, Gecode::IntVar profit,
                std::shared_ptr<const Mkp> problem, int step, long long exactBudget = 0,
                long long exactSize = 0, const NodeLpLink& link = NodeLpLink());

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_NODE_LP_H
