// gecode.h - twinsieve's Gecode module, installed as <twinsieve/gecode.h>;
// needs Gecode 6. One include for all of it:
//   knapsack/knapsack.h         the knapsack constraint and its relaxation
//                               reasoning alone (knapsack, knapsackRelaxation)
//   knapsack/heuristic.h        the knapsack heuristic and its first solution
//                               (knapsackHeuristic, knapsackRootSolution)
//   knapsack/cardinality_row.h  the implied count row (knapsackCardinalityRow)
//   root_solution.h             the root-solution brancher (rootSolution)
//   search/parallel.h           parallel search (parallelDFS, parallelBAB)
// and, in a build with CLP (gecode_config.h says), the multidimensional
// knapsack declared below.
#ifndef TWINSIEVE_GECODE_GECODE_H
#define TWINSIEVE_GECODE_GECODE_H

#include <climits>
#include <functional>
#include <utility>
#include <vector>

#include <gecode/int.hh>

#include "gecode_config.h"  // TWINSIEVE_HAVE_MULTIKNAPSACK
#include "gecode/knapsack/cardinality_row.h"
#include "gecode/knapsack/heuristic.h"
#include "gecode/knapsack/knapsack.h"
#include "gecode/root_solution.h"
#include "gecode/search/parallel.h"

// --- multidimensional knapsack (mkp/; built with CLP) ---
// Declared only in a build that has it: without CLP a call does not compile.
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
#include "gecode/mkp/multiknapsack.h"
#endif

#endif  // TWINSIEVE_GECODE_GECODE_H
