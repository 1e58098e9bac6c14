// posting.h - the finder's run over a parsed model: finds the knapsacks,
// posts them as the policy says, then the deferred rows, and the knapsack
// global's root solution and branching where the finder posted none.
// Host-module code: Gecode's types and conventions.
#ifndef TWINSIEVE_FZN_POSTING_H
#define TWINSIEVE_FZN_POSTING_H

#include "fzn/policy.h"
#include "fzn/recording.h"
#include "fzn/report.h"

namespace twinsieve {
namespace fzn {

// Looks at the recorded rows of the parsed model (with options.enabled) and
// posts the propagator for the <= rows over the objective's 0/1 variables,
// with the objective as profit, and for the <= rows over the 0/1 variables of
// each threshold row (sum q*x >= t or = t), with q*x as profit and t as its
// least value; rows and clauses over the same variables join the LP of a
// multidimensional one. Posts implied constraints only. With
// options.branching, also a brancher on the knapsack's items (the finder's,
// else those of a global whose profit is the objective), ahead of Gecode's
// default ones: highest profit per weight first, taken first. With
// options.root, in an optimisation model whose objective is a single
// knapsack's profit (the finder's one row, or a global's), first of all the
// root-solution brancher with the knapsack heuristic's assignment; in a
// satisfaction model, with a point of the first threshold knapsack that
// reaches its threshold, when one is found. With options.replace, a single
// row and the objective's definition (both deferred) are posted as the
// knapsack propagator alone, in place of Gecode's linear. Posts every other
// deferred row. Takes what fg recorded of the model; returns what was posted
// in total.
KnapsackCounts findAndPost(RecordingSpace& fg, const FinderOptions& options);

}  // namespace fzn
}  // namespace twinsieve

#endif
