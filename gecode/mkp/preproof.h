// preproof.h - the searches a multidimensional knapsack runs before the
// proof (the local search, the discrepancy and count searches, the
// threshold's point): one space built from a description of the search, and
// one runner that resumes it within node limits (preproof.cpp). They post
// the module's own parts, never the public multiknapsack.
#ifndef TWINSIEVE_GECODE_MKP_PREPROOF_H
#define TWINSIEVE_GECODE_MKP_PREPROOF_H

#include <gecode/int.hh>
#include <gecode/search.hh>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "gecode/mkp/cardinality.h"
#include "gecode/mkp/cardinality_search.h"
#include "gecode/mkp/node_stop.h"
#include "gecode/mkp/problem.h"

namespace twinsieve {

// What one search before the proof searches: the problem's rows (with
// Gecode's linear, a relaxation per row and the surrogate) within the box,
// the profit within least..most, and how it branches.
struct PreProofSearch {
  std::shared_ptr<const Mkp> problem;
  Box box;  // items with lo == hi keep that value
  // Besides the box, keep[j] != 0 keeps x[j] = values[j] (empty: none).
  std::vector<char> keep;
  std::vector<int> values;
  long long least = 0, most = 0;
  // sum x = count (-1: any); with countRow, that count's row posted too,
  // after the problem's rows (the local search's rounds by count).
  int count = -1;
  const SurrogateRow* countRow = nullptr;
  // Not null: K = sum x branched first over the counts of this plan, as
  // multiknapsack's cardinality (with `subtree`'s LPs below K = k), and with
  // countItems the items after K by that brancher too.
  const CardinalityPlan* plan = nullptr;
  CountSubtree subtree;
  const std::vector<int>* countItems = nullptr;
  // Then the items of `order` that are not kept, each first to first[j] (1
  // when first is empty); with discrepancies >= 0, at most that many second
  // alternatives along a path.
  std::vector<int> order;
  std::vector<int> first;
  int discrepancies = -1;
  // Branch and bound, each solution better than the last (else the first
  // solution of a depth-first search).
  bool improving = true;
  // The node LP (postNodeLp, with sum x = count when count >= 0) at every
  // nodeLpStep assignments, 0: none.
  int nodeLpStep = 0;
  long long exactBudget = 0, exactSize = 0;
};

class PreProofSpace : public Gecode::Space {
 public:
  Gecode::BoolVarArray x;
  Gecode::IntVar profit;
  explicit PreProofSpace(const PreProofSearch& search);
  PreProofSpace(PreProofSpace& o);
  Gecode::Space* copy() override;
  void constrain(const Gecode::Space& best) override;
};

// One search of a PreProofSpace (branch and bound or depth-first, as its
// description says), resumed with a new node limit each time; ends early
// once halt (when set) returns true.
class PreProofRun {
 public:
  PreProofRun(PreProofSpace& root, bool improving, const std::function<bool()>& halt);
  // The next solution within the limit, null when none.
  std::unique_ptr<PreProofSpace> next() { return std::unique_ptr<PreProofSpace>(engine->next()); }
  // The nodes the search may have explored in all before it stops.
  void limit(unsigned long nodes) { stop.limit(nodes); }
  unsigned long nodes() const { return engine->statistics().node; }
  // Stopped by the limit or halt, not at the end of its tree.
  bool stopped() const { return engine->stopped(); }

 private:
  HaltingNodeStop stop;
  std::unique_ptr<Gecode::Search::Base<PreProofSpace>> engine;
};

// The cardinality plans of one problem and box, each built once for its
// incumbent (cardinalityPlan with hasIncumbent), shared by the searches
// before the proof.
class CardinalityPlans {
 public:
  // greedy: the profit of mkpHeuristic's point in surrogateOrder on this box
  // (LLONG_MIN / 2 when it found none); computed here when not given.
  CardinalityPlans(std::shared_ptr<const Mkp> problem, const Box& box);
  CardinalityPlans(std::shared_ptr<const Mkp> problem, const Box& box, long long greedy);
  const CardinalityPlan& at(long long incumbent);
  // The plan of multiknapsack's cardinality in a search of profits >= least:
  // only points above the greedy's, and above least - 1, count as improving.
  const CardinalityPlan& searching(long long least);
  const std::shared_ptr<const Mkp>& problem() const { return problem_; }

 private:
  std::shared_ptr<const Mkp> problem_;
  Box box_;
  bool hasGreedy_ = false;
  long long greedy_ = 0;
  std::map<long long, CardinalityPlan> plans_;
};

// The point of a solution's items.
void readPoint(const PreProofSpace& s, std::vector<int>& x);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_PREPROOF_H
