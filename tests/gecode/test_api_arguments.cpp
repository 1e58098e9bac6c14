// test_api_arguments.cpp - the argument checks of the public functions of
// gecode.h in one table: a bad size, index or value throws the Gecode
// exception the function documents before anything is read or posted, and
// the near misses beside them (pairs in range, signed weights) throw nothing.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gecode/int.hh>

#include "gecode/gecode.h"

namespace {

using namespace Gecode;

// A space holding only variables, with no constraint or brancher of its own, so whatever the
// groups count after a call was posted by that call.
class Home : public Space {
 public:
  BoolVarArgs x;
  IntVarArgs y;  // the same three items as IntVars within 0..1
  IntVar load, profit, wide;  // wide: 0..2, not an item
  // The items start unassigned and both sums reach from -100 to 100, wide enough for the small
  // weights and profits in the table. A refusal therefore comes from the arguments and not from a
  // domain that is too tight.
  Home() : x(*this, 3, 0, 1), y(*this, 3, 0, 1), load(*this, -100, 100),
           profit(*this, -100, 100), wide(*this, 0, 2) {}
  Home(Home& other) : Space(other) {}
  // Space declares copy() pure virtual, so Home needs it to be instantiated at all. The test
  // neither searches nor clones a Home.
  Space* copy() override { return new Home(*this); }
};

// The name of the Gecode exception the call throws, "nothing" or "other".
std::string thrown(const std::function<void()>& call) {
  // Turning the exception into a string lets one comparison cover all rows, those that expect no
  // exception included.
  try {
    call();
  } catch (const Int::ArgumentSizeMismatch&) {
    return "ArgumentSizeMismatch";
  } catch (const Int::OutOfLimits&) {
    return "OutOfLimits";
  } catch (const Int::NotZeroOne&) {
    return "NotZeroOne";
  } catch (...) {
    // Any other exception, from Gecode or not, ends here, so a wrong type shows up as a mismatch
    // in its own row instead of ending the whole test.
    return "other";
  }
  // Reached only when the call returned normally, since each handler returns its own name.
  return "nothing";
}

// One row of the table. The texts call and input only label a failure message; expected must be
// spelled exactly as one of the strings thrown() returns, or the row can't pass.
struct Case {
  const char* call;
  const char* input;
  const char* expected;
  // Receives the row's own Home; rows for functions that take no space ignore it.
  std::function<void(Home&)> run;
};

using Pairs = std::vector<std::pair<int, int>>;
// This is 2^62, the limit itself, so it takes a second item to go past it. Two of them make 2^63,
// one more than a signed long long can hold, so a plain sum of absolute values would overflow. At
// namespace scope the lambdas can use it without a capture.
const long long huge = 1LL << 62;

TEST(ApiArguments, EveryPublicFunctionChecksItsArguments) {
  namespace ts = twinsieve;
  // To cover another argument check, add a row here; the loop below needs no change. The
  // multiknapsack rows exist only where TWINSIEVE_HAVE_MULTIKNAPSACK is defined.
  const std::vector<Case> cases = {
      {"knapsack", "w shorter than x", "ArgumentSizeMismatch",
       [](Home& h) { ts::knapsack(h, IntArgs({1, 2}), IntArgs({1, 2, 3}), h.x, h.load, h.profit); }},
      {"knapsack", "IntVar item outside 0..1", "NotZeroOne",
       [](Home& h) {
         // A copy of the argument array, so replacing an entry leaves h.y as it was. With wide in
         // place, one item may take the value 2 while all sizes still match, which leaves the
         // domain as the only thing to refuse.
         IntVarArgs y(h.y);
         y[2] = h.wide;
         ts::knapsack(h, IntArgs({1, 2, 3}), IntArgs({1, 2, 3}), y, h.load, h.profit);
       }},
      {"knapsackRelaxation", "p longer than x", "ArgumentSizeMismatch",
       [](Home& h) { ts::knapsackRelaxation(h, {1, 2, 3}, {1, 2, 3, 4}, h.y, 5, h.profit); }},
      {"knapsackRelaxation", "|w| adding up past 2^62", "OutOfLimits",
       [](Home& h) { ts::knapsackRelaxation(h, {huge, huge, 1}, {1, 2, 3}, h.x, 5, h.profit); }},
      {"rootSolution", "values shorter than x", "ArgumentSizeMismatch",
       [](Home& h) { ts::rootSolution(h, h.x, {1, 0}, h.profit, true); }},
      {"rootSolution", "a value of 2", "NotZeroOne",
       [](Home& h) { ts::rootSolution(h, h.y, {1, 2, 0}); }},
      {"knapsackHeuristic", "p shorter than w", "ArgumentSizeMismatch",
       [](Home&) { ts::knapsackHeuristic({1, 2, 3, 4}, {5, 6}, 5); }},
      {"knapsackHeuristic", "p longer than w", "ArgumentSizeMismatch",
       [](Home&) { ts::knapsackHeuristic({1, 2}, {5, 6, 7}, 5); }},
      {"knapsackHeuristic", "|p| adding up past 2^62", "OutOfLimits",
       [](Home&) { ts::knapsackHeuristic({1, 2}, {-huge, -huge}, 5); }},
      {"knapsackHeuristic(pairs)", "p shorter than w", "ArgumentSizeMismatch",
       [](Home&) { ts::knapsackHeuristic({1, 2, 3}, {5, 6}, 5, Pairs{{0, 1}}); }},
      {"knapsackHeuristic(pairs)", "a pair past the last item beside a valid one",
       "ArgumentSizeMismatch",
       [](Home&) { ts::knapsackHeuristic({1, 1, 1}, {5, 5, 5}, 3, Pairs{{0, 1}, {1, 3}}); }},
      {"knapsackHeuristic(pairs)", "a negative item in a pair", "ArgumentSizeMismatch",
       [](Home&) { ts::knapsackHeuristic({1, 1, 1}, {5, 5, 5}, 3, Pairs{{-1, 0}}); }},
      {"knapsackHeuristic(pairs)", "a bad pair where a weight is negative",
       "ArgumentSizeMismatch",
       [](Home&) { ts::knapsackHeuristic({1, -1, 1}, {5, 5, 5}, 3, Pairs{{0, 7}}); }},
      {"knapsackHeuristic(pairs)", "pairs in range, an item with itself", "nothing",
       [](Home&) { ts::knapsackHeuristic({1, 1, 1}, {5, 5, 5}, 3, Pairs{{0, 2}, {1, 1}}); }},
      {"knapsackRootSolution", "p shorter than x", "ArgumentSizeMismatch",
       [](Home& h) {
         ts::knapsackRootSolution(h, IntArgs({1, 2, 3}), IntArgs({1, 2}), h.x, h.load, h.profit);
       }},
      {"knapsackRootSolution", "IntVar item outside 0..1", "NotZeroOne",
       [](Home& h) {
         IntVarArgs y(h.y);
         y[0] = h.wide;
         ts::knapsackRootSolution(h, IntArgs({1, 2, 3}), IntArgs({1, 2, 3}), y, h.load, h.profit);
       }},
      {"knapsackCardinalityRow", "w shorter than x", "ArgumentSizeMismatch",
       [](Home& h) { ts::knapsackCardinalityRow(h, {1, 2}, {1, 2}, h.x, 3, h.profit); }},
      {"knapsackCardinalityRow", "a pair past the last item", "ArgumentSizeMismatch",
       [](Home& h) {
         // The pairs come after the LLONG_MIN argument, so that one has to be written out to reach
         // them. With three items the valid indices are 0 to 2, which makes 3 the first one out of
         // range.
         ts::knapsackCardinalityRow(h, {2, 3, 4}, {3, 4, 5}, h.x, 5, h.profit, LLONG_MIN,
                                    Pairs{{0, 3}});
       }},
      {"knapsackCardinalityRow", "a bad pair where a weight is not positive",
       "ArgumentSizeMismatch",
       [](Home& h) {
         // The weight 0 is deliberate: the pairs must be checked even for data with a weight that
         // isn't positive. The next row keeps the same data with a valid pair and must be
         // accepted.
         ts::knapsackCardinalityRow(h, {0, 3, 4}, {3, 4, 5}, h.x, 5, h.profit, LLONG_MIN,
                                    Pairs{{-2, 1}});
       }},
      {"knapsackCardinalityRow", "a valid pair where a weight is not positive", "nothing",
       [](Home& h) {
         ts::knapsackCardinalityRow(h, {0, 3, 4}, {3, 4, 5}, h.x, 5, h.profit, LLONG_MIN,
                                    Pairs{{0, 2}});
       }},
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
      {"multiknapsack", "w not m rows of n", "ArgumentSizeMismatch",
       [](Home& h) {
         // Three profits and one capacity ask for 1 * 3 = 3 weights, but four are given.
         ts::multiknapsack(h, IntArgs({1, 1, 1, 1}), IntArgs({1, 2, 3}), IntArgs({2}), h.x, h.profit);
       }},
      {"multiknapsack", "a negative lnsNodes", "OutOfLimits",
       [](Home& h) {
         ts::MultiknapsackOptions o;
         o.firstSolution.enabled = true;
         o.firstSolution.lns.nodes = -1;
         ts::multiknapsack(h, IntArgs({1, 1, 1}), IntArgs({1, 2, 3}), IntArgs({2}), h.x, h.profit, o);
       }},
      {"multiknapsack", "a negative lnsFree", "OutOfLimits",
       [](Home& h) {
         ts::MultiknapsackOptions o;
         // Unlike the lnsNodes row, this one leaves firstSolution.enabled at its default, so the
         // value must be refused without the caller switching anything on.
         o.firstSolution.lns.free = -4;
         ts::multiknapsack(h, IntArgs({1, 1, 1}), IntArgs({1, 2, 3}), IntArgs({2}), h.x, h.profit, o);
       }},
      {"multiknapsack", "a negative core size", "OutOfLimits",
       [](Home& h) {
         ts::MultiknapsackOptions o;
         o.firstSolution.enabled = true;
         o.firstSolution.core.size = -1;
         ts::multiknapsack(h, IntArgs({1, 1, 1}), IntArgs({1, 2, 3}), IntArgs({2}), h.x, h.profit, o);
       }},
      {"multiknapsack", "a negative nodeExactBudget", "OutOfLimits",
       [](Home& h) {
         ts::MultiknapsackOptions o;
         o.nodeLp.exactBudget = -1;
         ts::multiknapsack(h, IntArgs({1, 1, 1}), IntArgs({1, 2, 3}), IntArgs({2}), h.x, h.profit, o);
       }},
      {"multiknapsack", "every option at 0", "nothing",
       [](Home& h) {
         ts::MultiknapsackOptions o;
         // Zero is the accepted neighbour of the negative values refused above for lns.nodes,
         // lns.free and nodeLp.exactBudget; a check written as "must be positive" would fail this
         // row.
         o.nodeLp.step = o.nodeLp.maxRows = 0;
         o.nodeLp.exactBudget = o.nodeLp.exactSize = 0;
         o.refresh = {0, 0};
         o.firstSolution.lns = {0, 0, 0};
         o.firstSolution.lds = {0, 0};
         // Both parts are switched on so that the zeros are passed along with enabled features.
         o.firstSolution.enabled = o.cardinality.enabled = true;
         ts::multiknapsack(h, IntArgs({1, 1, 1}), IntArgs({1, 2, 3}), IntArgs({2}), h.x, h.profit, o);
       }},
      {"multiknapsackOrder", "w not m rows of n", "ArgumentSizeMismatch",
       [](Home&) { ts::multiknapsackOrder(IntArgs({1, 1, 1}), IntArgs({1, 2}), IntArgs({2})); }},
      {"multiknapsackOrder", "a capacity past Gecode's limits", "OutOfLimits",
       [](Home&) {
         // Gecode's largest integer value is one below INT_MAX, so adding 1 still fits an int and
         // the capacity arrives as a value just out of range, not as an overflow.
         ts::multiknapsackOrder(IntArgs({1, 1}), IntArgs({1, 2}), IntArgs({Int::Limits::max + 1}));
       }},
#endif
  };
  for (const Case& c : cases) {
    // A new space for each row, so propagators posted by an accepted call can't be counted against
    // a later refused one.
    Home home;
    // EXPECT rather than ASSERT: a failing row is reported with its label and the remaining rows
    // still run.
    EXPECT_EQ(thrown([&] { c.run(home); }), c.expected) << c.call << ": " << c.input;
    // A refused call leaves the space as it was.
    if (std::string(c.expected) != "nothing") {
      // Rows that expect "nothing" skip these checks, because an accepted call is free to post.
      EXPECT_FALSE(home.failed()) << c.call << ": " << c.input;
      // Catches a function that posts first and checks afterwards: the exception would be the
      // right one, but the propagator would stay behind in the caller's space.
      EXPECT_EQ(PropagatorGroup::all.size(home), 0u) << c.call << ": " << c.input;
      EXPECT_EQ(BrancherGroup::all.size(home), 0u) << c.call << ": " << c.input;
    }
  }
}

}  // namespace
