// consumer_gecode.cpp - a user's Gecode model against the installed package:
// links twinsieve::gecode (or the flags of pkg-config twinsieve-gecode). Posts
// the knapsack of consumer.cpp and checks that the propagator bounds the
// profit and fixes items at the root, and that search finds the only
// solution at threshold 12, which the knapsack heuristic finds too; with the
// multidimensional knapsack (built with CLP) it also counts the solutions of
// a two-row model against enumeration.
// Exits 1 when a check fails.
#include <twinsieve/gecode.h>

#include <gecode/search.hh>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

class Model : public Gecode::Space {
 public:
  Gecode::BoolVarArray x;
  Gecode::IntVar load, profit;

  // Capacity 7 (load's upper end), threshold the lower end of profit.
  explicit Model(int threshold)
      : x(*this, 4, 0, 1), load(*this, -2, 7), profit(*this, threshold, 17) {
    const Gecode::IntArgs w({4, 3, -2, 5}), p({6, 4, -1, 7});
    twinsieve::knapsack(*this, w, p, x, load, profit);
    Gecode::branch(*this, x, Gecode::BOOL_VAR_NONE(), Gecode::BOOL_VAL_MIN());
  }
  Model(Model& other) : Gecode::Space(other) {
    x.update(*this, other.x);
    load.update(*this, other.load);
    profit.update(*this, other.profit);
  }
  Gecode::Space* copy() override { return new Model(*this); }
};

#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
const int kRows[2][4] = {{4, 3, 2, 5}, {1, 4, 2, 2}};
const int kCapacities[2] = {9, 5};
const int kProfits[4] = {6, 4, 3, 7};

class MultiModel : public Gecode::Space {
 public:
  Gecode::BoolVarArray x;
  Gecode::IntVar profit;

  explicit MultiModel(int threshold) : x(*this, 4, 0, 1), profit(*this, threshold, 20) {
    Gecode::IntArgs w(8), p(4), b(2);
    for (int i = 0; i < 2; ++i) {
      b[i] = kCapacities[i];
      for (int j = 0; j < 4; ++j) w[i * 4 + j] = kRows[i][j];
    }
    for (int j = 0; j < 4; ++j) p[j] = kProfits[j];
    twinsieve::multiknapsack(*this, w, p, b, x, profit);
    Gecode::branch(*this, x, Gecode::BOOL_VAR_NONE(), Gecode::BOOL_VAL_MIN());
  }
  MultiModel(MultiModel& other) : Gecode::Space(other) {
    x.update(*this, other.x);
    profit.update(*this, other.profit);
  }
  Gecode::Space* copy() override { return new MultiModel(*this); }
};

// The 0/1 points that fit both rows and reach the threshold.
int enumerate(int threshold) {
  int count = 0;
  for (int mask = 0; mask < 16; ++mask) {
    bool fits = true;
    for (int i = 0; i < 2; ++i) {
      int load = 0;
      for (int j = 0; j < 4; ++j) load += (mask >> j & 1) * kRows[i][j];
      fits = fits && load <= kCapacities[i];
    }
    int value = 0;
    for (int j = 0; j < 4; ++j) value += (mask >> j & 1) * kProfits[j];
    count += fits && value >= threshold;
  }
  return count;
}
#endif

}  // namespace

int main() {
  int failures = 0;
  auto check = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "consumer_gecode: %s\n", what);
      ++failures;
    }
  };

  // Sums alone allow a profit of 17; the relaxation bound is 12.
  Model loose(0);
  check(loose.status() != Gecode::SS_FAILED, "threshold 0 failed");
  std::printf("threshold 0: profit in [%d, %d]\n", loose.profit.min(), loose.profit.max());
  check(loose.profit.max() == 12, "profit.max is not the relaxation bound 12");

  // At threshold 12 item 1 must be 0 and item 0 must be 1 (see consumer.cpp).
  Model tight(12);
  check(tight.status() != Gecode::SS_FAILED, "threshold 12 failed at the root");
  check(tight.x[1].assigned() && tight.x[1].val() == 0, "item 1 is not fixed to 0");
  check(tight.x[0].assigned() && tight.x[0].val() == 1, "item 0 is not fixed to 1");

  Gecode::DFS<Model> search(&tight);
  int solutions = 0;
  while (std::unique_ptr<Model> s{search.next()}) {
    ++solutions;
    const bool expected = s->x[0].val() == 1 && s->x[1].val() == 0 && s->x[2].val() == 1 &&
                          s->x[3].val() == 1 && s->profit.val() == 12 && s->load.val() == 7;
    check(expected, "a solution other than x = (1, 0, 1, 1)");
  }
  std::printf("threshold 12: %d solution(s)\n", solutions);
  check(solutions == 1, "threshold 12 does not have exactly one solution");

  // The heuristic alone finds that solution: the greedy prefix is optimal here.
  const twinsieve::KnapsackHeuristicResult h =
      twinsieve::knapsackHeuristic({4, 3, -2, 5}, {6, 4, -1, 7}, 7);
  std::printf("heuristic: load %lld, profit %lld\n", h.load, h.profit);
  check(h.found && h.values == std::vector<int>({1, 0, 1, 1}) && h.load == 7 && h.profit == 12,
        "the heuristic's point is not x = (1, 0, 1, 1)");

#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
  for (int threshold : {0, 10, 13, 14}) {
    MultiModel* model = new MultiModel(threshold);
    Gecode::DFS<MultiModel> multi(model);
    delete model;
    int found = 0;
    while (std::unique_ptr<MultiModel> s{multi.next()}) ++found;
    std::printf("two rows, threshold %d: %d solution(s), enumeration %d\n", threshold, found,
                enumerate(threshold));
    check(found == enumerate(threshold), "multiknapsack's solutions differ from enumeration");
  }
#endif
  return failures == 0 ? 0 : 1;
}
