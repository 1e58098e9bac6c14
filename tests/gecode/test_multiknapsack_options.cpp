// test_multiknapsack_options.cpp - MultiknapsackOptions as multiknapsack
// checks them when posting: each combination whose parts contradict each
// other is refused with MultiknapsackOptionsInconsistent naming its fields,
// before anything is posted; the defaults post.
#include <gecode/int.hh>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gecode/gecode.h"
#include "gecode/mkp/multiknapsack_experiments.h"

namespace {

using namespace Gecode;
using twinsieve::MultiknapsackExperiments;
using twinsieve::MultiknapsackOptions;

// Profit ranges over 0..10, which leaves room for all three items at once (1 + 2 + 3 = 6), so an
// accepted combination isn't failed by this domain.
struct Home : public Space {
  BoolVarArray x;
  IntVar profit;
  Home() : x(*this, 3, 0, 1), profit(*this, 0, 10) {}
  Home(Home& o) : Space(o) {}
  Space* copy() override { return new Home(*this); }
};

// One combination to try: set edits options that start from their defaults, so a case states just
// what differs from them.
struct Case {
  const char* name;
  std::function<void(MultiknapsackOptions&, MultiknapsackExperiments&)> set;
  const char* fields;  // what() names these ("" : accepted)
};

TEST(MultiknapsackOptions, InconsistentCombinationsAreRefusedByName) {
  const std::vector<Case> cases = {
      {"the defaults", [](MultiknapsackOptions&, MultiknapsackExperiments&) {}, ""},
      {"every part on", [](MultiknapsackOptions& o, MultiknapsackExperiments& e) {
         // Item branching is switched on together with the cardinality here, because the case
         // further down shows it refused when it stands alone.
         o.cardinality.enabled = o.cardinality.itemBranching = o.firstSolution.enabled = true;
         e.refreshWithNodeLp = true;
       }, ""},
      {"no refresh", [](MultiknapsackOptions& o, MultiknapsackExperiments&) { o.refresh = {0, 0}; }, ""},
      {"a refresh step without a count",
       [](MultiknapsackOptions& o, MultiknapsackExperiments&) { o.refresh.count = 0; },
       "refresh.step and refresh.count"},
      {"a refresh count without a step",
       [](MultiknapsackOptions& o, MultiknapsackExperiments&) { o.refresh.step = 0; },
       "refresh.step and refresh.count"},
      {"item branching without the cardinality",
       [](MultiknapsackOptions& o, MultiknapsackExperiments&) { o.cardinality.itemBranching = true; },
       "cardinality.itemBranching needs cardinality.enabled"},
      {"item branching with the count branching by the rows",
       [](MultiknapsackOptions& o, MultiknapsackExperiments&) {
         // With fromRows set, item branching is accepted although cardinality.enabled keeps its
         // default.
         o.cardinality.fromRows = 2;
         o.cardinality.itemBranching = true;
       }, ""},
      {"LNS rounds without nodes",
       [](MultiknapsackOptions& o, MultiknapsackExperiments&) { o.firstSolution.lns.nodes = 0; },
       "firstSolution.lns.rounds > 0 needs firstSolution.lns.nodes > 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Options and space are built anew for each case, so no setting or posted propagator carries
    // over to the next.
    MultiknapsackOptions o;
    MultiknapsackExperiments e;
    c.set(o, e);
    Home home;
    // Stays empty unless the call is refused, so an empty string stands for acceptance in the
    // checks below.
    std::string what;
    // Just the inconsistency exception is caught; another type escapes the loop and fails the
    // whole test.
    try {
      twinsieve::multiknapsack(home, IntArgs({1, 1, 1, 2, 1, 1}), IntArgs({1, 2, 3}),
                               IntArgs({2, 3}), home.x, home.profit, o, e);
    } catch (const twinsieve::MultiknapsackOptionsInconsistent& ex) {
      what = ex.what();
      // A refusal with an empty message would look like acceptance below, so it is ruled out here.
      EXPECT_FALSE(what.empty());
    }
    if (*c.fields == '\0') {
      EXPECT_EQ(what, "");
      // status() runs propagation to its fixpoint, so this also checks that what was posted has
      // not failed the space.
      EXPECT_NE(home.status(), SS_FAILED);
    } else {
      EXPECT_NE(what.find(c.fields), std::string::npos) << what;
      EXPECT_NE(what.find("twinsieve::multiknapsack"), std::string::npos) << what;
      // Refused before anything was posted.
      EXPECT_EQ(PropagatorGroup::all.size(home), 0u);
    }
  }
}

}  // namespace
