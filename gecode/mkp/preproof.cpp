// preproof.cpp - the space and the runner of the searches before the proof;
// see preproof.h.
#include "gecode/mkp/preproof.h"

#include <gecode/minimodel.hh>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "gecode/branch/ordered.h"
#include "gecode/gecode.h"
#include "gecode/mkp/heuristic.h"
#include "gecode/mkp/item_order.h"
#include "gecode/mkp/node_lp.h"
#include "gecode/mkp/rows.h"

namespace twinsieve {

using namespace Gecode;

// Builds a knapsack space from a search description, runs it under a resumable limit and caches
// the cardinality plans such searches branch on. The constructor posts in a set order: fixed
// items, rows, count brancher, surrogate row, node LP, item brancher. It returns early once the
// space has failed. A run then clones and explores that root, and readPoint copies a solution out.
PreProofSpace::PreProofSpace(const PreProofSearch& s)
    : x(*this, static_cast<int>(s.problem->n), 0, 1),
      profit(*this, static_cast<int>(s.least), static_cast<int>(s.most)) {
  const Mkp& problem = *s.problem;
  for (int j = 0; j < x.size(); ++j) {
    // A kept value takes precedence over the box: for a kept item the box is not consulted.
    if (!s.keep.empty() && s.keep[static_cast<std::size_t>(j)])
      rel(*this, x[j], IRT_EQ, s.values[static_cast<std::size_t>(j)]);
    else if (s.box.fixed(j))
      rel(*this, x[j], IRT_EQ, static_cast<int>(s.box.lo[static_cast<std::size_t>(j)]));
  }
  if (s.count >= 0 && !s.countRow) linear(*this, x, IRT_EQ, s.count);
  postRows(*this, problem, x, profit, true, true, IPL_DEF);
  if (failed()) return;
  // Gecode runs branchers in posting order, so this must come before branchInOrder for the count
  // to be decided ahead of the items.
  if (s.plan) {
    postCardinality(*this, x, profit, s.problem, *s.plan, s.subtree, s.countItems);
    if (failed()) return;
  }
  postSurrogate(*this, problem, x, profit, true);
  if (s.count >= 0 && s.countRow) {
    linear(*this, x, IRT_EQ, s.count);
    if (!s.countRow->trivial)
      knapsackRelaxation(*this, s.countRow->weight, problem.p, x, s.countRow->capacity, profit);
  }
  // The node LP sees the count only as rows: with count 5, withCount adds sum x <= 5 and -sum x <=
  // -5.
  if (s.nodeLpStep > 0 && !failed())
    postNodeLp(*this, x, profit,
               s.count >= 0 ? std::make_shared<const Mkp>(problem.withCount(s.count)) : s.problem,
               s.nodeLpStep, s.exactBudget, s.exactSize);
  if (failed()) return;
  // The kept items are assigned already, so the brancher passes them over.
  detail::branchInOrder(*this, x, s.order, s.first, s.discrepancies);
}

PreProofSpace::PreProofSpace(PreProofSpace& o) : Space(o) {
  x.update(*this, o.x);
  profit.update(*this, o.profit);
}

Space* PreProofSpace::copy() { return new PreProofSpace(*this); }

// Reads profit.val(), so best must be a solution with its profit assigned.
void PreProofSpace::constrain(const Space& best) {
  rel(*this, profit > static_cast<const PreProofSpace&>(best).profit.val());
}

// The limit starts at 0, so call limit() before next(). The engine keeps the address of stop,
// which is declared first and so outlives it.
PreProofRun::PreProofRun(PreProofSpace& root, bool improving, const std::function<bool()>& halt)
    : stop(0, halt) {
  Search::Options so;
  so.threads = 1;
  so.stop = &stop;
  if (improving) engine.reset(new BAB<PreProofSpace>(&root, so));
  else engine.reset(new DFS<PreProofSpace>(&root, so));
}

CardinalityPlans::CardinalityPlans(std::shared_ptr<const Mkp> problem, const Box& box)
    : problem_(std::move(problem)), box_(box) {}

CardinalityPlans::CardinalityPlans(std::shared_ptr<const Mkp> problem, const Box& box, long long greedy)
    : problem_(std::move(problem)), box_(box), hasGreedy_(true), greedy_(greedy) {}

const CardinalityPlan& CardinalityPlans::at(long long incumbent) {
  auto it = plans_.find(incumbent);
  // Map nodes don't move, so references handed out earlier survive later insertions.
  if (it == plans_.end())
    it = plans_.emplace(incumbent, cardinalityPlan(*problem_, box_, true, incumbent)).first;
  return it->second;
}

const CardinalityPlan& CardinalityPlans::searching(long long least) {
  if (!hasGreedy_) {
    const MkpPoint point = mkpHeuristic(*problem_, box_, surrogateOrder(*problem_, box_));
    greedy_ = point.found ? point.value : LLONG_MIN / 2;
    hasGreedy_ = true;
  }
  // With least 101 and greedy 120 the incumbent is 120; with least 131 it is 130.
  return at(std::max(least - 1, greedy_));
}

void readPoint(const PreProofSpace& s, std::vector<int>& x) {
  x.resize(static_cast<std::size_t>(s.x.size()));
  for (int j = 0; j < s.x.size(); ++j) x[static_cast<std::size_t>(j)] = s.x[j].val();
}

}  // namespace twinsieve
