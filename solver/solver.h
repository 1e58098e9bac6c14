// solver.h - the search driver of knapsolve: a random 0/1 knapsack instance,
// solved to optimality by a recursive depth-first branch and bound that asks
// the Twinsieve propagator for forced fixings and the profit bound at every
// node, and the report of the result.
#ifndef TWINSIEVE_SOLVER_SOLVER_H
#define TWINSIEVE_SOLVER_SOLVER_H

#include <list>
#include <vector>

class Twinsieve;

class Solver {
 public:
  // --- record (declaration order is part of the interface) -----------------
  Twinsieve* propagator;        // owned; built over weights and profits
  long long numberOfItems;
  long long capacity;           // the report's "weight threshold"
  long long profitThreshold;    // always 0; the search raises the propagator's only
  long long* weights;           // owned, malloc'ed, by item number
  long long* profits;           // owned, malloc'ed, by item number
  bool solutionFound;
  long long bestProfit;         // -1 before the first solution
  std::vector<long long>* bestItems;  // owned: items at 1 in the best solution
  std::list<long long>* freeItems;    // owned: items not fixed on the current path
  std::list<long long>* fixedToOne;   // owned: items fixed to 1, in fixing order
  long long nodesExplored;

  // Draws an instance from rand() seeded with the clock, lists it on stderr.
  Solver();
  // The same draws and listing from srand(seed), so that a run can be repeated.
  explicit Solver(unsigned int seed);
  // A given instance (copied), profit threshold 0, no listing; seed drives the
  // branching choices.
  Solver(long long numberOfItems, const long long* weights, const long long* profits,
         long long capacity, unsigned int seed);
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // One search node; the root call solves the instance.
  void search();
  // The report on stdout.
  void printSolution();
};

#endif  // TWINSIEVE_SOLVER_SOLVER_H
