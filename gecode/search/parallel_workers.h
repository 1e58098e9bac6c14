// parallel_workers.h - not installed: twinsieve's parallel engine on its own
// workers for any number of threads, one included, where parallelDFS and
// parallelBAB hand one thread to Gecode's sequential engines. One worker
// steals nothing, so it searches exactly the tree Gecode's DFS or BAB
// searches with the same c_d and a_d; the tests hold it to that.
#ifndef TWINSIEVE_GECODE_SEARCH_PARALLEL_WORKERS_H
#define TWINSIEVE_GECODE_SEARCH_PARALLEL_WORKERS_H

#include "gecode/search/parallel.h"

namespace twinsieve {
namespace workers {

/// parallelDFS on the workers alone.
ParallelResult dfs(Gecode::Space& root, const ParallelSolution& onSolution,
                   const ParallelOptions& options);
/// parallelBAB (the variant for any space) on the workers alone.
ParallelResult bab(Gecode::Space& root, const std::function<Gecode::IntVar(Gecode::Space&)>& cost,
                   bool maximize, const ParallelSolution& onSolution,
                   const ParallelOptions& options);

}  // namespace workers
}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_SEARCH_PARALLEL_WORKERS_H
