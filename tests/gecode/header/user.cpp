// user.cpp - a user's code against the installed <twinsieve/gecode.h>, only
// compiled (header_check.cmake): with CALL_MULTIKNAPSACK it also calls the
// multiknapsack, which must compile exactly where the build has it.
#include <twinsieve/gecode.h>

void post(Gecode::Space& home, const Gecode::BoolVarArgs& x, Gecode::IntVar load,
          Gecode::IntVar profit) {
  twinsieve::knapsack(home, Gecode::IntArgs({4, 3}), Gecode::IntArgs({5, 6}), x, load, profit);
#ifdef CALL_MULTIKNAPSACK
  twinsieve::multiknapsack(home, Gecode::IntArgs({4, 3, 1, 2}), Gecode::IntArgs({5, 6}),
                           Gecode::IntArgs({5, 2}), x, profit);
#endif
}

int main() { return 0; }
