// gecode.h - the knapsack constraint as Gecode constraints: post functions
// for the full constraint (both sums as variables) and for its relaxation
// reasoning alone. Installed as include/twinsieve/gecode.h; needs Gecode 6.
//
// The propagators behind these functions keep one Twinsieve per search
// thread, shared by every space of a search and brought to each space's own
// assignment when that space propagates, so that cloning a space copies no
// Twinsieve state. Parallel search, recomputation and restarts are safe.
#ifndef TWINSIEVE_GECODE_GECODE_H
#define TWINSIEVE_GECODE_GECODE_H

#include <climits>
#include <functional>
#include <utility>
#include <vector>

#include <gecode/int.hh>

#include "gecode_config.h"  // TWINSIEVE_HAVE_MULTIKNAPSACK

namespace twinsieve {

// load = sum of w[i]*x[i], profit = sum of p[i]*x[i]; w and p may be zero or
// negative. With capacity load.max and threshold profit.min as they move, the
// propagator fails when the linear relaxation cannot reach the threshold,
// bounds profit.max by the exact floor of the relaxation bound, raises
// load.min to the exact least weight that reaches the threshold, assigns
// every item the relaxation forces, and propagates both sums to bounds (as
// Gecode's linear does). Every propagation level gives the same propagation.
// Throws Int::ArgumentSizeMismatch, Int::OutOfLimits (a coefficient or a sum
// beyond Gecode's int limits).
void knapsack(Gecode::Home home, const Gecode::IntArgs& w, const Gecode::IntArgs& p,
              const Gecode::BoolVarArgs& x, Gecode::IntVar load, Gecode::IntVar profit,
              Gecode::IntPropLevel ipl = Gecode::IPL_DEF);
// The same over integer variables whose domains lie within 0..1 (what
// MiniZinc hands over); also throws Int::NotZeroOne.
void knapsack(Gecode::Home home, const Gecode::IntArgs& w, const Gecode::IntArgs& p,
              const Gecode::IntVarArgs& x, Gecode::IntVar load, Gecode::IntVar profit,
              Gecode::IntPropLevel ipl = Gecode::IPL_DEF);

// The knapsack reasoning alone, for rows whose coefficients do not fit Gecode's
// int (a surrogate row) and for callers that post the sums themselves:
// sum_j w[j]*x[j] <= capacity (a constant), profit.min as the threshold
// (profit must equal sum_j p[j]*x[j], which the caller enforces, e.g. with
// linear); fails when the relaxation cannot reach profit.min, bounds
// profit.max by the exact floor of the relaxation bound, assigns every x the
// filter forces. Any capacity is allowed. Throws Int::ArgumentSizeMismatch,
// Int::OutOfLimits (the absolute values of w, or those of p, adding up to
// more than 2^62: Twinsieve::sumLimit, the core's numeric contract).
void knapsackRelaxation(Gecode::Home home, const std::vector<long long>& w,
                        const std::vector<long long>& p, const Gecode::BoolVarArgs& x,
                        long long capacity, Gecode::IntVar profit);
// The same over IntVar items whose domains lie within 0..1.
void knapsackRelaxation(Gecode::Home home, const std::vector<long long>& w,
                        const std::vector<long long>& p, const Gecode::IntVarArgs& x,
                        long long capacity, Gecode::IntVar profit);

}  // namespace twinsieve

// --- a first solution at the root (root_solution.cpp) ---
namespace twinsieve {

// A brancher to post before every other one of an optimisation model solved
// with branch and bound (BAB, or restarts with BAB): its one choice assigns
// x[i] = values[i] for every i (alternative 0), or asks for an objective
// strictly better than that assignment's (alternative 1). It offers the two
// only after checking, in a clone of the space with the model's propagators
// and branchers, that the assignment leaves a solved space with the objective
// assigned; otherwise its one alternative changes nothing and the search goes
// on as without it. So the first solution appears at depth 1 through the
// ordinary search, and the rest of the search starts from its value. Not for
// satisfaction models or a search for every solution (the overload below is):
// alternative 1 leaves out the solutions no better than the assignment. Works
// with every engine.
// Throws Int::ArgumentSizeMismatch, Int::NotZeroOne (a value or, for IntVar
// items, a domain outside 0..1).
void rootSolution(Gecode::Home home, const Gecode::BoolVarArgs& x, const std::vector<int>& values,
                  Gecode::IntVar objective, bool maximise);
void rootSolution(Gecode::Home home, const Gecode::IntVarArgs& x, const std::vector<int>& values,
                  Gecode::IntVar objective, bool maximise);
// The same for a satisfaction model: alternative 1 excludes exactly the
// assignment of x (a clause: some x[i] != values[i]), so the alternatives
// split the space and every search, for all solutions too, stays complete.
void rootSolution(Gecode::Home home, const Gecode::BoolVarArgs& x, const std::vector<int>& values);
void rootSolution(Gecode::Home home, const Gecode::IntVarArgs& x, const std::vector<int>& values);

// What the knapsack heuristic found: a 0/1 value per item whose load fits
// (found), its load and profit, how many items its exact core program looked
// at, and its time.
struct RootSolutionStatistics {
  bool found = false;
  std::vector<int> values;
  long long load = 0, profit = 0;
  long long coreItems = 0;
  double seconds = 0;
};

// Greedy in decreasing profit per weight (exact integer comparisons; items
// of either sign normalised first), improved by an exact dynamic program over
// a window of items around the first one the greedy cannot take, bounded by
// the capacity left to that window. Never above the optimum, always within
// the capacity when found. Throws Int::ArgumentSizeMismatch when
// p.size() != w.size(), Int::OutOfLimits when the absolute values of w, or
// those of p, add up to more than Twinsieve::sumLimit (2^62).
RootSolutionStatistics knapsackHeuristic(const std::vector<long long>& w,
                                         const std::vector<long long>& p, long long capacity);
// The same for a model that also holds x[i] + x[j] <= 1 for each pair of
// conflicts (every w > 0, else the conflicts are not looked at): the
// heuristic runs on the items of a set free of conflicts that holds as many
// items within the capacity as any solution can (per connected group of the
// pairs, its lightest conflict-free set of the size that count needs), so
// that its assignment holds every pair. Also throws Int::ArgumentSizeMismatch
// for a pair naming an item outside 0..w.size()-1.
RootSolutionStatistics knapsackHeuristic(const std::vector<long long>& w,
                                         const std::vector<long long>& p, long long capacity,
                                         const std::vector<std::pair<int, int>>& conflicts);

// For a model holding knapsack(home, w, p, x, load, profit) and maximising
// profit: runs the heuristic with capacity load.max() and posts rootSolution
// with its assignment. Post it before the model's branchers.
RootSolutionStatistics knapsackRootSolution(Gecode::Home home, const Gecode::IntArgs& w,
                                            const Gecode::IntArgs& p, const Gecode::BoolVarArgs& x,
                                            Gecode::IntVar load, Gecode::IntVar profit);
RootSolutionStatistics knapsackRootSolution(Gecode::Home home, const Gecode::IntArgs& w,
                                            const Gecode::IntArgs& p, const Gecode::IntVarArgs& x,
                                            Gecode::IntVar load, Gecode::IntVar profit);

// An implied row for a model holding sum w.x <= capacity (every w > 0) and
// profit = sum p.x: no more than k items fit, k the count of the smallest
// weights whose sum fits, so sum (w + lambda).x <= capacity + lambda*k holds
// for every lambda >= 0. Picks the lambda that gives this row's relaxation
// the least bound and posts knapsackRelaxation on it when that lowers the
// floor of the capacity row's bound (when the weights are close to the
// profits, e.g. p = w + constant, the two bounds differ by nearly a constant
// per item). A known solution's profit (known) that reaches the floor of the
// capacity row's bound leaves nothing to prove: then nothing is posted.
// conflicts lists pairs (i, j) of items the model allows at most one of
// (x[i] + x[j] <= 1): k is then the most items that fit with one of each pair
// at most, exact over connected groups of the pairs of up to 12 items (their
// conflict-free sets enumerated); larger groups count as free of pairs,
// which can only raise k.
// Returns lambda, 0 when nothing was posted. Throws Int::ArgumentSizeMismatch
// (also for a pair naming an item outside 0..x.size()-1), Int::OutOfLimits
// (as knapsackRelaxation); lambda is kept small enough that
// the row it posts stays within the same limits.
long long knapsackCardinalityRow(Gecode::Home home, const std::vector<long long>& w,
                                 const std::vector<long long>& p, const Gecode::BoolVarArgs& x,
                                 long long capacity, Gecode::IntVar profit,
                                 long long known = LLONG_MIN,
                                 const std::vector<std::pair<int, int>>& conflicts = {});

}  // namespace twinsieve

// --- multidimensional knapsack (mkp/; built with CLP) ---
// Declared only in a build that has it: without CLP a call does not compile.
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
#include "gecode/mkp/multiknapsack.h"
#endif

// --- parallel search (parallel.cpp) ---
// Parallel search over Gecode's public API: depth-first workers (with
// recomputation, a clone every c_d choices) that hand their shallowest open
// alternative to an idle thread, so that each alternative is searched
// exactly once, by one thread.
// In branch and bound the best cost found by any thread is shared at once:
// every node a worker propagates is first constrained to beat it. The search
// ends when every subtree is finished or a limit is reached, and says which.
// With one thread, Gecode's sequential DFS or BAB runs. An exception thrown
// in a thread (Gecode's, or the callback's) stops every thread and is thrown
// again by the call. Threads the system cannot create (out of threads, or of
// memory for their stacks) leave the search to those it did create; when it
// creates none, the call throws ThreadsUnavailable.
#include <functional>

#include <gecode/minimodel.hh>  // IntMaximizeSpace, IntMinimizeSpace
#include <gecode/search.hh>

namespace twinsieve {

struct ParallelOptions {
  unsigned int threads = 1;
  unsigned int c_d = Gecode::Search::Config::c_d;  // commit distance between clones
  unsigned int a_d = Gecode::Search::Config::a_d;  // the one-thread engine's adaptive distance
  // Limits; 0 is none. Nodes and failures are summed over the threads.
  unsigned long long timeLimitMs = 0;
  unsigned long long solutionLimit = 0;  // reported solutions
  unsigned long long nodeLimit = 0;
  unsigned long long failLimit = 0;
  // Asked between nodes, from every thread: true ends the search (Stopped),
  // e.g. a flag set by a signal handler. Empty: never.
  std::function<bool()> stop;
};

enum class ParallelEnd { Complete, TimeLimit, SolutionLimit, NodeLimit, FailLimit, Stopped };

// Thrown when not one of the threads asked for could be created; with some
// of them, the search runs on those (ParallelResult::threads).
class ThreadsUnavailable : public Gecode::Exception {
 public:
  ThreadsUnavailable();
};

struct ParallelResult {
  ParallelEnd end = ParallelEnd::Complete;
  unsigned long long solutions = 0;       // reported
  Gecode::Search::Statistics statistics;  // summed over threads; depth is the deepest
  unsigned int threads = 1;               // that ran: fewer than asked when some could not start
  // Every subtree finished: all solutions were reported, the last best is optimal.
  bool complete() const { return end == ParallelEnd::Complete; }
};

// Called once for each reported solution, one call at a time (under a lock),
// from the thread that found it; the space is the solution itself.
using ParallelSolution = std::function<void(const Gecode::Space&)>;

// Every solution of root, each exactly once, in no fixed order. root is
// propagated (status) but otherwise left as it was.
ParallelResult parallelDFS(Gecode::Space& root, const ParallelSolution& onSolution,
                           const ParallelOptions& options = ParallelOptions());
// Branch and bound: solutions of strictly improving cost, the last an optimum
// when the search is complete.
ParallelResult parallelBAB(Gecode::IntMaximizeSpace& root, const ParallelSolution& onSolution,
                           const ParallelOptions& options = ParallelOptions());
ParallelResult parallelBAB(Gecode::IntMinimizeSpace& root, const ParallelSolution& onSolution,
                           const ParallelOptions& options = ParallelOptions());
// For other spaces (e.g. Gecode's FlatZincSpace): cost(space) is the
// objective variable of a space of root's kind, and the space's own
// constrain(best) must post "better than best" as Gecode's BAB expects.
ParallelResult parallelBAB(Gecode::Space& root,
                           const std::function<Gecode::IntVar(Gecode::Space&)>& cost,
                           bool maximize, const ParallelSolution& onSolution,
                           const ParallelOptions& options = ParallelOptions());

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_GECODE_H
