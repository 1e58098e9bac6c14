// main.cpp - entry of knapsolve: draws a random knapsack instance, solves it
// by branch and bound with the Twinsieve propagator and prints the report.
// The command line is ignored.
#include "solver/solver.h"

int main() {
  Solver* solver = new Solver();
  solver->search();
  solver->printSolution();
  delete solver;
  return 0;
}
