// mpi_search.h - search across processes and machines over MPI: every rank
// holds the same model; rank 0 cuts the tree into many subproblems (paths of
// archived choices from the root), hands them out on request and splits the
// subproblems of busy ranks when others go idle; every improvement of the
// best cost reaches every rank at once. Installed as include/twinsieve/mpi.h;
// needs Gecode 6 and an MPI library.
//
// Every rank of the communicator calls the same function with the same model
// (built the same way: ranks whose root differs are refused with MpiError).
// Solutions are reported on rank 0 only, rebuilt there from their path, one
// call at a time and as they arrive, so that a run ended from outside has
// already printed the best it knew. Each rank searches depth-first on one
// thread with recomputation; the node, failure, solution and time limits and
// the stop callback hold for the whole run.
//
//   MPI_Init(&argc, &argv);
//   Knapsack model(...);                        // an IntMaximizeSpace
//   twinsieve::MpiResult r = twinsieve::mpiBAB(model, [](const Gecode::Space& s) {
//     static_cast<const Knapsack&>(s).print(std::cout);  // rank 0 only
//   });
//   if (r.rank == 0 && r.complete()) std::cout << "optimal\n";
//   MPI_Finalize();
#ifndef TWINSIEVE_MPI_MPI_SEARCH_H
#define TWINSIEVE_MPI_MPI_SEARCH_H

#include <mpi.h>

#include <functional>

#include <gecode/minimodel.hh>
#include <gecode/search.hh>

// ParallelEnd, ParallelSolution; installed, the Gecode module's header lies
// next to this one.
#if __has_include("gecode.h")
#include "gecode.h"
#else
#include "gecode/gecode.h"
#endif

namespace twinsieve {

struct MpiOptions {
  MPI_Comm comm = MPI_COMM_WORLD;  // the ranks that search (MPI initialised by the caller)
  unsigned int c_d = Gecode::Search::Config::c_d;  // commit distance between clones
  unsigned int a_d = Gecode::Search::Config::a_d;  // rebuilds this long leave a clone half way
  // Rank 0 cuts the tree into about this many open subproblems per rank
  // before handing any out.
  unsigned int subproblemsPerRank = 30;
  // Limits; 0 is none. Nodes and failures are summed over the ranks; the
  // time counts on rank 0 from the call.
  unsigned long long timeLimitMs = 0;
  unsigned long long solutionLimit = 0;
  unsigned long long nodeLimit = 0;
  unsigned long long failLimit = 0;
  // Asked on every rank between nodes: true on any rank ends the run (Stopped).
  std::function<bool()> stop;
};

struct MpiResult {
  ParallelEnd end = ParallelEnd::Complete;
  unsigned long long solutions = 0;       // reported on rank 0
  Gecode::Search::Statistics statistics;  // summed over the ranks; depth the deepest
  int rank = 0;                           // this process's rank in the communicator
  int ranks = 1;
  unsigned long long subproblems = 0;  // handed out: the first cut and every split
  // Every subproblem finished: all solutions were reported, the last best is optimal.
  bool complete() const { return end == ParallelEnd::Complete; }
};

// An MPI call failed (a rank died or cannot be reached), or the ranks hold
// different models. The run is over on this rank; the solutions reported
// before stand, the search is not complete.
class MpiError : public Gecode::Exception {
 public:
  explicit MpiError(const char* what);
};

// Every solution of root, each exactly once (on rank 0), in no fixed order.
// root is propagated (status) but otherwise left as it was.
MpiResult mpiDFS(Gecode::Space& root, const ParallelSolution& onSolution,
                 const MpiOptions& options = MpiOptions());
// Branch and bound: solutions of strictly improving cost (on rank 0), the
// last an optimum when the run is complete.
MpiResult mpiBAB(Gecode::IntMaximizeSpace& root, const ParallelSolution& onSolution,
                 const MpiOptions& options = MpiOptions());
MpiResult mpiBAB(Gecode::IntMinimizeSpace& root, const ParallelSolution& onSolution,
                 const MpiOptions& options = MpiOptions());
// For other spaces (e.g. Gecode's FlatZincSpace): cost(space) is the
// objective variable of a space of root's kind.
MpiResult mpiBAB(Gecode::Space& root, const std::function<Gecode::IntVar(Gecode::Space&)>& cost,
                 bool maximize, const ParallelSolution& onSolution,
                 const MpiOptions& options = MpiOptions());

}  // namespace twinsieve

#endif  // TWINSIEVE_MPI_MPI_SEARCH_H
