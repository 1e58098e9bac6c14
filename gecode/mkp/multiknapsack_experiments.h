// multiknapsack_experiments.h - the multiknapsack's knobs for measurement
// only (bench_mkp, the tests), apart from the user's MultiknapsackOptions,
// and the post function that takes them (multiknapsack.cpp).
#ifndef TWINSIEVE_GECODE_MKP_MULTIKNAPSACK_EXPERIMENTS_H
#define TWINSIEVE_GECODE_MKP_MULTIKNAPSACK_EXPERIMENTS_H

#include <gecode/int.hh>

#include "gecode/mkp/multiknapsack.h"

namespace twinsieve {

struct MultiknapsackExperiments {
  // The refresh posted beside the node LP too, not only in its place.
  bool refreshWithNodeLp = false;
  // The first solution's discrepancy search runs on problems of ldsMinItems
  // to ldsMaxItems items only.
  long long ldsMinItems = 200;
  long long ldsMaxItems = 1000;
  // The first solution's core search runs on problems of coreMinRows rows
  // or more and at most coreMaxItems items, and only where the search has
  // the node LP.
  long long coreMinRows = 10;
  long long coreMaxItems = 1000;
  // Below K = k, the count's row as a relaxation propagator beside the node
  // LP too (the node LP's first solve there holds that row already).
  bool countRowWithNodeLp = false;
  // The root's surrogate row posted with the count branching and the node
  // LP too (below K = k the node LP holds a tighter one).
  bool surrogateWithCounts = false;
  // MultiknapsackOptions::branching's Auto is NodePseudoCost on problems of
  // nodeOrderMinRows rows or more and at most nodeOrderMaxItems items.
  long long nodeOrderMinRows = 10;
  long long nodeOrderMaxItems = 200;
};

// multiknapsack with those knobs; the same checks, and more for them.
void multiknapsack(Gecode::Home home, const Gecode::IntArgs& w, const Gecode::IntArgs& p,
                   const Gecode::IntArgs& b, const Gecode::BoolVarArgs& x, Gecode::IntVar profit,
                   const MultiknapsackOptions& options, const MultiknapsackExperiments& experiments,
                   Gecode::IntPropLevel ipl = Gecode::IPL_DEF);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_MULTIKNAPSACK_EXPERIMENTS_H
