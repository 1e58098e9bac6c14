// conflicts.cpp - the conflict pairs' connected parts and the plan they
// leave: the most items that fit, and a set free of conflicts that holds
// that many.
#include "gecode/knapsack/conflicts.h"

#include <algorithm>
#include <cstddef>
#include <map>

namespace twinsieve {
namespace detail {
namespace {

// The connected parts of the items under the conflicts, each in increasing
// item order.
std::vector<std::vector<std::size_t>> conflictParts(std::size_t n,
                                                    const std::vector<std::pair<int, int>>& conflicts) {
  std::vector<std::size_t> root(n);
  for (std::size_t i = 0; i < n; ++i) root[i] = i;
  auto find = [&](std::size_t i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  for (const std::pair<int, int>& c : conflicts)
    root[find(static_cast<std::size_t>(c.first))] = find(static_cast<std::size_t>(c.second));
  std::map<std::size_t, std::vector<std::size_t>> parts;
  for (std::size_t i = 0; i < n; ++i) parts[find(i)].push_back(i);
  std::vector<std::vector<std::size_t>> out;
  for (auto& part : parts) out.push_back(std::move(part.second));
  return out;
}

}  // namespace

ConflictPlan conflictPlan(const std::vector<long long>& w, long long capacity,
                          const std::vector<std::pair<int, int>>& conflicts) {
  constexpr std::size_t maxPart = 12, maxPaired = 1 << 13;
  const std::size_t n = w.size();
  ConflictPlan plan;
  plan.keep.assign(n, 1);
  std::vector<std::vector<std::size_t>> next(n);
  for (const std::pair<int, int>& c : conflicts) {
    next[static_cast<std::size_t>(c.first)].push_back(static_cast<std::size_t>(c.second));
    next[static_cast<std::size_t>(c.second)].push_back(static_cast<std::size_t>(c.first));
  }
  std::vector<const std::vector<std::size_t>*> enumerated;
  std::vector<long long> free;  // the weights counted without their conflicts
  std::vector<int> place(n, -1);
  std::size_t paired = 0;
  const std::vector<std::vector<std::size_t>> parts = conflictParts(n, conflicts);
  for (const std::vector<std::size_t>& items : parts) {
    if (items.size() > 1 && items.size() <= maxPart && paired + items.size() <= maxPaired) {
      paired += items.size();
      enumerated.push_back(&items);
      for (std::size_t a = 0; a < items.size(); ++a) place[items[a]] = static_cast<int>(a);
      continue;
    }
    std::vector<std::size_t> byWeight(items);
    std::stable_sort(byWeight.begin(), byWeight.end(),
                     [&](std::size_t a, std::size_t b) { return w[a] < w[b]; });
    for (std::size_t i : items) plan.keep[i] = 0;
    for (std::size_t i : byWeight) {
      free.push_back(w[i]);
      bool clear = true;
      for (std::size_t j : next[i]) clear = clear && !plan.keep[j] && j != i;
      plan.keep[i] = clear;
    }
  }
  // least[t]: the lightest t items of the parts merged so far; per part, its
  // lightest set of each count and the count it gives to each total.
  const __int128 none = -1;
  std::vector<__int128> least{0};
  std::vector<std::vector<unsigned>> lightest;
  std::vector<std::vector<int>> share;
  for (const std::vector<std::size_t>* part : enumerated) {
    const std::vector<std::size_t>& items = *part;
    std::vector<__int128> inPart(items.size() + 1, none);
    std::vector<unsigned> sets(items.size() + 1, 0);
    for (unsigned set = 0; set < (1u << items.size()); ++set) {
      bool independent = true;
      __int128 sum = 0;
      for (std::size_t a = 0; a < items.size() && independent; ++a)
        if (set >> a & 1) {
          sum += w[items[a]];
          for (std::size_t j : next[items[a]]) independent = independent && !((1u << place[j]) & set);
        }
      const int t = __builtin_popcount(set);
      if (independent && (inPart[t] == none || sum < inPart[t])) inPart[t] = sum, sets[t] = set;
    }
    std::vector<__int128> merged(least.size() + items.size(), none);
    std::vector<int> given(merged.size(), 0);
    for (std::size_t s0 = 0; s0 < least.size(); ++s0)
      for (std::size_t t = 0; t < inPart.size(); ++t)
        if (least[s0] != none && inPart[t] != none &&
            (merged[s0 + t] == none || least[s0] + inPart[t] < merged[s0 + t]))
          merged[s0 + t] = least[s0] + inPart[t], given[s0 + t] = static_cast<int>(t);
    least.swap(merged);
    lightest.push_back(std::move(sets));
    share.push_back(std::move(given));
  }
  std::sort(free.begin(), free.end());
  std::vector<__int128> prefix{0};
  for (long long v : free) prefix.push_back(prefix.back() + v);
  std::size_t split = 0;
  for (std::size_t t = 0; t < least.size(); ++t) {
    if (least[t] < 0 || least[t] > capacity) continue;
    // the most free items that fit beside t of the parts' items
    const long long s0 = static_cast<long long>(
        std::upper_bound(prefix.begin(), prefix.end(), capacity - least[t]) - prefix.begin() - 1);
    if (static_cast<long long>(t) + s0 > plan.most) plan.most = static_cast<long long>(t) + s0, split = t;
  }
  // The parts' lightest sets of the counts that reach the most.
  for (std::size_t k = enumerated.size(); k-- > 0;) {
    const int t = share[k][split];
    const std::vector<std::size_t>& items = *enumerated[k];
    for (std::size_t a = 0; a < items.size(); ++a) plan.keep[items[a]] = lightest[k][t] >> a & 1;
    split -= static_cast<std::size_t>(t);
  }
  return plan;
}

}  // namespace detail
}  // namespace twinsieve
