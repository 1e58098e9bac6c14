// recomputation.h - not installed: the path of a depth-first search with
// recomputation as Gecode's sequential engines keep it, shared by the
// threaded engine's workers (parallel.cpp) and the MPI ranks' explorers.
//
// Per choice on the path the stack holds the choice, the alternative taken
// and the next one nobody has taken, and at intervals a clone of the node
// before the commit; a node is rebuilt from the nearest clone above it by
// committing the path again. Clones go where Gecode's engines put them (every
// c_d-th choice, the first choice after a clone is taken off the stack, half
// way along rebuilds of a_d commits or more), and a stored clone is itself
// made to beat the best cost before a rebuild from it, so a subtree the bound
// closes fails once there, not once per alternative. With the same c_d and
// a_d a search on this path visits exactly the nodes Gecode's DFS or BAB
// visits; the tests of both engines hold them to that.
#ifndef TWINSIEVE_GECODE_SEARCH_RECOMPUTATION_H
#define TWINSIEVE_GECODE_SEARCH_RECOMPUTATION_H

#include <gecode/search.hh>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace twinsieve {


struct NoExtra {};

// Extra: what a caller keeps per entry besides (the MPI explorer: the
// choice's archive).
template <class Extra = NoExtra>
class RecomputationPath {
 public:
  struct Entry {
    const Gecode::Choice* choice;
    unsigned int alt;      // on the path
    unsigned int free;     // the next alternative nobody has taken
    Gecode::Space* space;  // the node before the commit, or nullptr
    long long bound;       // the best that space was constrained to beat
    Extra extra;
  };

  RecomputationPath(unsigned int c_d, unsigned int a_d, Gecode::Search::Statistics& s)
      : distance(std::max(1u, c_d)), adaptive(std::max(1u, a_d)), statistics(s) {}
  ~RecomputationPath() { clear(); }
  RecomputationPath(const RecomputationPath&) = delete;
  RecomputationPath& operator=(const RecomputationPath&) = delete;

  std::vector<Entry> stack;

  // A new subtree: its first choice gets a clone.
  void restart() { sinceClone = 0; }

  void clear() {
    for (Entry& e : stack) {
      delete e.space;
      delete e.choice;
    }
    stack.clear();
  }

  bool open(const Entry& e) const { return e.free < e.choice->alternatives(); }

  // The nearest entry at or above k that holds a clone.
  std::size_t lastClone(std::size_t k) const {
    while (!stack[k].space) --k;  // one is at or above every open entry
    return k;
  }

  // cur (at bound, propagated, not solved) goes down its first alternative;
  // depth is the path's length below this stack, for the statistics.
  void descend(Gecode::Space& cur, long long bound, std::size_t depth = 0) {
    const Gecode::Choice* c = cur.choice();
    Gecode::Space* keep = nullptr;
    if (sinceClone == 0 || sinceClone >= distance) {
      keep = cur.clone();
      sinceClone = 1;
    } else {
      ++sinceClone;
    }
    stack.push_back(Entry{c, 0, 1, keep, bound, Extra{}});
    statistics.depth = std::max<unsigned long>(statistics.depth, depth + stack.size());
    cur.commit(*c, 0);
  }

  // The deepest open alternative in cur, rebuilt, and the bound its clone
  // holds; false when the path is done. The clone it starts from is taken
  // itself when nothing from it down has an alternative left (nothing is
  // rebuilt from it again), and the next choice is then cloned at once.
  // constrain(space, seen) posts "cost better than the best" on a clone that
  // last saw seen, updating seen, and says whether it posted anything.
  template <class Constrain>
  bool backtrack(Gecode::Space*& cur, long long& bound, Constrain constrain) {
    for (;;) {
      while (!stack.empty() && !open(stack.back())) pop();
      if (stack.empty()) return false;
      const std::size_t k = stack.size() - 1;
      const std::size_t i = lastClone(k);
      bool reuse = stack[k].choice->alternatives() - stack[k].free <= 1;
      for (std::size_t j = i; j < k && reuse; ++j) reuse = !open(stack[j]);
      if (!reuse && !settled(i, constrain)) continue;
      stack[k].alt = stack[k].free++;
      Entry& c = stack[i];
      cur = reuse ? std::exchange(c.space, nullptr) : c.space->clone();
      bound = c.bound;
      sinceClone = reuse ? 0 : k + 1 - i;
      std::size_t j = i;
      if (!reuse && k + 1 - i >= adaptive) {
        // Half way, past the entries nothing is left of, a clone (when
        // there is a point to one): the next backtrack near here commits
        // half as much.
        const std::size_t middle = i + (k + 1 - i) / 2;
        for (; j < middle; ++j) cur->commit(*stack[j].choice, stack[j].alt);
        for (; j <= k && !open(stack[j]); ++j) cur->commit(*stack[j].choice, stack[j].alt);
        if (j < k) {
          if (!propagates(cur)) {
            while (stack.size() > j) pop();
            continue;
          }
          stack[j].space = cur->clone();
          stack[j].bound = bound;
          sinceClone = k + 1 - j;
        }
      }
      for (; j <= k; ++j) cur->commit(*stack[j].choice, stack[j].alt);
      return true;
    }
  }

 private:
  void pop() {
    delete stack.back().space;
    delete stack.back().choice;
    stack.pop_back();
  }

  // Propagates cur; false (cur deleted, a failure counted) when it fails.
  bool propagates(Gecode::Space*& cur) {
    Gecode::StatusStatistics ss;
    const Gecode::SpaceStatus st = cur->status(ss);
    statistics.propagate += ss.propagate;
    if (st != Gecode::SS_FAILED) return true;
    ++statistics.fail;
    delete cur;
    cur = nullptr;
    return false;
  }

  // Brings the clone of entry i up to the best; false when that fails it,
  // and entry i and everything below it are gone (their open alternatives
  // are all inside the failed node).
  template <class Constrain>
  bool settled(std::size_t i, Constrain& constrain) {
    Entry& c = stack[i];
    if (!constrain(*c.space, c.bound)) return true;
    if (!propagates(c.space)) {
      while (stack.size() > i) pop();
      return false;
    }
    // A copy is smaller: propagation leaves caches behind.
    Gecode::Space* fresh = c.space->clone();
    delete c.space;
    c.space = fresh;
    return true;
  }

  const unsigned int distance;  // commits between clones
  const unsigned int adaptive;  // rebuilds this long leave a clone half way
  std::size_t sinceClone = 0;   // commits since the last clone; 0: clone at the next choice
  Gecode::Search::Statistics& statistics;
};


}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_SEARCH_RECOMPUTATION_H
