// parallel.h - parallel search over Gecode's public API: depth-first and
// branch and bound over several threads, with limits and summed statistics.
// Defined in search/parallel.cpp; part of <twinsieve/gecode.h>.
//
// Depth-first workers (with recomputation placed as in Gecode's sequential
// engines: c_d and a_d mean what they mean there) hand their shallowest open
// alternative to an idle thread, so that each alternative is searched
// exactly once, by one thread. In branch and bound the best cost found by
// any thread is shared at once: every node a worker propagates, and every
// clone it rebuilds from, is first constrained to beat it. The search ends
// when every subtree is finished or a limit is reached, and says which. With
// one thread, Gecode's sequential DFS or BAB runs. An exception thrown in a
// thread (Gecode's, or the callback's) stops every thread and is thrown
// again by the call. Threads the system cannot create (out of threads, or of
// memory for their stacks) leave the search to those it did create; when it
// creates none, the call throws ThreadsUnavailable.
#ifndef TWINSIEVE_GECODE_SEARCH_PARALLEL_H
#define TWINSIEVE_GECODE_SEARCH_PARALLEL_H

#include <functional>

#include <gecode/int.hh>
#include <gecode/minimodel.hh>  // IntMaximizeSpace, IntMinimizeSpace
#include <gecode/search.hh>

namespace twinsieve {

/// How a parallel search runs and when it stops.
struct ParallelOptions {
  unsigned int threads = 1;
  unsigned int c_d = Gecode::Search::Config::c_d;  ///< commit distance between clones
  unsigned int a_d = Gecode::Search::Config::a_d;  ///< rebuilds this long leave a clone half way
  /// @name Limits; 0 is none. Nodes and failures are summed over the threads.
  //@{
  unsigned long long timeLimitMs = 0;
  unsigned long long solutionLimit = 0;  ///< reported solutions
  unsigned long long nodeLimit = 0;
  unsigned long long failLimit = 0;
  //@}
  /// Asked between nodes, from every thread: true ends the search (Stopped),
  /// e.g. a flag set by a signal handler. Empty: never.
  std::function<bool()> stop;
};

/// Why a parallel search ended.
enum class ParallelEnd { Complete, TimeLimit, SolutionLimit, NodeLimit, FailLimit, Stopped };

/// Thrown when not one of the threads asked for could be created; with some
/// of them, the search runs on those (ParallelResult::threads).
class ThreadsUnavailable : public Gecode::Exception {
 public:
  ThreadsUnavailable();
};

/// What a parallel search did.
struct ParallelResult {
  ParallelEnd end = ParallelEnd::Complete;
  unsigned long long solutions = 0;       ///< reported
  Gecode::Search::Statistics statistics;  ///< summed over threads; depth is the deepest
  unsigned int threads = 1;               ///< that ran: fewer than asked when some could not start
  /// Every subtree finished: all solutions were reported, the last best is optimal.
  bool complete() const { return end == ParallelEnd::Complete; }
};

/// Called once for each reported solution, one call at a time (under a lock),
/// from the thread that found it; the space is the solution itself.
using ParallelSolution = std::function<void(const Gecode::Space&)>;

/// Every solution of root, each exactly once, in no fixed order. root is
/// propagated (status) but otherwise left as it was.
ParallelResult parallelDFS(Gecode::Space& root, const ParallelSolution& onSolution,
                           const ParallelOptions& options = ParallelOptions());
/// Branch and bound: solutions of strictly improving cost, the last an
/// optimum when the search is complete.
ParallelResult parallelBAB(Gecode::IntMaximizeSpace& root, const ParallelSolution& onSolution,
                           const ParallelOptions& options = ParallelOptions());
ParallelResult parallelBAB(Gecode::IntMinimizeSpace& root, const ParallelSolution& onSolution,
                           const ParallelOptions& options = ParallelOptions());
/// For other spaces (e.g. Gecode's FlatZincSpace): cost(space) is the
/// objective variable of a space of root's kind, and the space's own
/// constrain(best) must post "better than best" as Gecode's BAB expects.
ParallelResult parallelBAB(Gecode::Space& root,
                           const std::function<Gecode::IntVar(Gecode::Space&)>& cost,
                           bool maximize, const ParallelSolution& onSolution,
                           const ParallelOptions& options = ParallelOptions());

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_SEARCH_PARALLEL_H
