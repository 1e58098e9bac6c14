// test_containers.cpp - Array<T> growth and copies, HHeap<T,K> order, slot
// reuse and copies, checked by scripted cases and against a plain model on
// random operation sequences; the fatal allocation messages.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DATASTRUCTURES/ARRAY/array.h"
#include "DATASTRUCTURES/ARRAY/hheap.h"

// The death tests provoke failed allocations; under AddressSanitizer these
// must come back as null instead of ending the process in the sanitizer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using Node = HHeapNode<long long, long long>;
using Heap = HHeap<long long, long long>;

// Checks every structural invariant of a heap: positions, order, slot numbers
// and the free list. Returns the free list as a vector, most recent first.
std::vector<long> checkHeap(Heap& h, long slotCount) {
  std::vector<long> freed;
  for (long p = 0; p < h.length; ++p) {
    const long node = h.heap[p];
    EXPECT_GE(node, 0);
    EXPECT_LT(node, slotCount);
    EXPECT_EQ(h.nodes[node].pos, p) << "position link broken at " << p;
    if (p > 0) {
      EXPECT_LE(h.nodes[h.heap[(p - 1) / 2]].key, h.nodes[node].key) << "order at " << p;
    }
  }
  for (long f = h.freeList; f >= 0; f = h.nodes[f].pos) {
    freed.push_back(f);
    if (static_cast<long>(freed.size()) > slotCount) {
      ADD_FAILURE() << "free list has a cycle";
      break;
    }
  }
  EXPECT_EQ(h.length + static_cast<long>(freed.size()), slotCount)
      << "used and free slots must be exactly 0 .. slotCount-1";
  return freed;
}

// ---------------------------------------------------------------- Array ---

struct GrowthCase {
  const char* name;
  long size;
  long offset;
  long index;
  long expectedSize;
};

void PrintTo(const GrowthCase& c, std::ostream* os) { *os << c.name; }

class ArrayGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(ArrayGrowth, DoublesKeepsOldValuesAndDefaultsNewNodes) {
  const GrowthCase& c = GetParam();
  Array<Node> a(c.size, c.offset);
  for (long k = 0; k < c.size; ++k) {
    a[c.offset + k].item = 100 + k;
    a[c.offset + k].key = -k;
    a[c.offset + k].pos = 7;
  }
  Node& grown = a[c.index];
  EXPECT_EQ(a.size, c.expectedSize);
  EXPECT_EQ(a.offset, c.offset);
  EXPECT_EQ(&grown, &a.data[c.index - c.offset]);
  for (long k = 0; k < c.size; ++k) {
    EXPECT_EQ(a[c.offset + k].item, 100 + k);
    EXPECT_EQ(a[c.offset + k].key, -k);
    EXPECT_EQ(a[c.offset + k].pos, 7);
  }
  for (long k = c.size; k < a.size; ++k) EXPECT_EQ(a.data[k].pos, -1) << "new slot " << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrayGrowth,
                         ::testing::Values(GrowthCase{"JustPastEnd", 4, 0, 4, 8},
                                           GrowthCase{"FarPastEnd", 4, 0, 20, 32},
                                           GrowthCase{"ExactPowerStaysNext", 4, 0, 15, 16},
                                           GrowthCase{"WithOffset", 4, 10, 14, 8},
                                           GrowthCase{"NegativeOffset", 3, -5, 1, 12},
                                           GrowthCase{"EmptyGrowsToOne", 0, 0, 0, 1},
                                           GrowthCase{"EmptyFarIndex", 0, 0, 5, 8},
                                           GrowthCase{"SingleElement", 1, 0, 1, 2}),
                         [](const ::testing::TestParamInfo<GrowthCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Array, InRangeIndexDoesNotGrow) {
  Array<long> a(4, 2);
  long* before = a.data;
  a[2] = 1;
  a[5] = 4;
  EXPECT_EQ(a.data, before);
  EXPECT_EQ(a.size, 4);
  EXPECT_EQ(a.data[0], 1);
  EXPECT_EQ(a.data[3], 4);
}

TEST(Array, CopiesAreIndependent) {
  Array<long> a(3, 1);
  for (long i = 1; i <= 3; ++i) a[i] = 10 * i;
  Array<long> b(a);
  EXPECT_NE(b.data, a.data);
  EXPECT_EQ(b.size, 3);
  EXPECT_EQ(b.offset, 1);
  b[1] = -1;
  b[9] = 90;  // growth of the copy leaves the original alone
  EXPECT_EQ(a[1], 10);
  EXPECT_EQ(a.size, 3);

  Array<long> c(1, 0);
  c = a;  // different size: new storage
  EXPECT_EQ(c.size, 3);
  EXPECT_EQ(c.offset, 1);
  EXPECT_EQ(c[3], 30);
  a[3] = 0;
  EXPECT_EQ(c[3], 30);

  Array<long> d(3, 0);
  long* dStorage = d.data;
  d = c;  // same size: storage reused, still a separate copy
  EXPECT_EQ(d.data, dStorage);
  EXPECT_EQ(d[2], 20);

  Array<long>& self = d;
  d = self;
  EXPECT_EQ(d[2], 20);
  EXPECT_EQ(d.data, dStorage);
}

// ---------------------------------------------------------- fatal paths ---

using ArrayDeath = ::testing::Test;

TEST(ArrayDeath, ConstructionFailureReportsLine19) {
  EXPECT_EXIT({ Array<long> a(1L << 58, 0); }, ::testing::ExitedWithCode(231),
              "DATASTRUCTURES/ARRAY/array 19\nInsufficient memory!\n");
}

TEST(ArrayDeath, HeapConstructionFailureReportsLine19) {
  EXPECT_EXIT({ Heap h(1L << 58); }, ::testing::ExitedWithCode(231),
              "DATASTRUCTURES/ARRAY/array 19\nInsufficient memory!\n");
}

TEST(ArrayDeath, GrowthFailureReportsLine39) {
  EXPECT_EXIT(
      {
        Array<long> a(4, 0);
        a[1L << 58] = 1;
      },
      ::testing::ExitedWithCode(231), "DATASTRUCTURES/ARRAY/array 39\nInsufficient Memory!\n");
}

// An index whose doubled size would overflow is a failed growth, not UB.
TEST(ArrayDeath, GrowthBeyondAnyAllocationReportsLine39) {
  EXPECT_EXIT(
      {
        Array<long> a(4, 0);
        a[LONG_MAX - 1] = 1;
      },
      ::testing::ExitedWithCode(231), "DATASTRUCTURES/ARRAY/array 39\nInsufficient Memory!\n");
}

// ---------------------------------------------------------------- HHeap ---

// One scripted step: 'i' inserts key (item = 1000 + key), 'd' deletes; the
// value returned must be `expect`.
struct Step {
  char op;
  long long key;
  long expect;
};

struct HeapCase {
  const char* name;
  long capacity;
  std::vector<Step> steps;
  std::vector<long> heapOrder;  // expected heap[0 .. length-1]
  std::vector<long> freeOrder;  // expected free list, most recent first
};

void PrintTo(const HeapCase& c, std::ostream* os) { *os << c.name; }

class HeapScript : public ::testing::TestWithParam<HeapCase> {};

TEST_P(HeapScript, FollowsTheRules) {
  const HeapCase& c = GetParam();
  Heap h(c.capacity);
  long slots = 0;
  for (std::size_t s = 0; s < c.steps.size(); ++s) {
    const Step& st = c.steps[s];
    SCOPED_TRACE("step " + std::to_string(s));
    if (st.op == 'i') {
      const long node = h.ins(1000 + st.key, st.key, 1);
      EXPECT_EQ(node, st.expect);
      if (node + 1 > slots) slots = node + 1;
    } else {
      const long lengthBefore = h.length;
      const long freeBefore = h.freeList;
      const long r = h.del();
      EXPECT_EQ(r, st.expect);
      if (r >= 0) {
        // The removed entry stays readable until its slot is reused.
        EXPECT_EQ(h.nodes[r].item, 1000 + h.nodes[r].key);
        EXPECT_EQ(h.freeList, r);
      } else {
        EXPECT_EQ(h.length, lengthBefore);
        EXPECT_EQ(h.freeList, freeBefore);
      }
    }
    checkHeap(h, slots);
  }
  ASSERT_EQ(h.length, static_cast<long>(c.heapOrder.size()));
  for (long p = 0; p < h.length; ++p) EXPECT_EQ(h.heap[p], c.heapOrder[p]) << "position " << p;
  EXPECT_EQ(checkHeap(h, slots), c.freeOrder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeapScript,
    ::testing::Values(HeapCase{"DeleteOnEmpty", 2, {{'d', 0, -1}, {'d', 0, -1}}, {}, {}},
                      // The second 3 never rises above the first one.
                      HeapCase{"EqualKeysKeepInsertionOrder",
                               4,
                               {{'i', 5, 0}, {'i', 3, 1}, {'i', 3, 2}},
                               {1, 0, 2},
                               {}},
                      // Refilling after the root left, equal children hand over the right one.
                      HeapCase{"EqualChildrenChooseRight",
                               4,
                               {{'i', 1, 0}, {'i', 2, 1}, {'i', 2, 2}, {'i', 3, 3}, {'d', 0, 0}},
                               {2, 1, 3},
                               {0}},
                      HeapCase{"DeleteThenInsertReusesSlot",
                               4,
                               {{'i', 4, 0}, {'i', 2, 1}, {'i', 7, 2}, {'d', 0, 1}, {'i', 9, 1}},
                               {0, 2, 1},
                               {}},
                      HeapCase{"TwoFreedSlotsReusedInReverse",
                               4,
                               {{'i', 1, 0},
                                {'i', 2, 1},
                                {'i', 3, 2},
                                {'d', 0, 0},
                                {'d', 0, 1},
                                {'i', 8, 1},
                                {'i', 9, 0}},
                               {2, 1, 0},
                               {}},
                      HeapCase{"EmptiedHeapKeepsFreeList",
                               1,
                               {{'i', 6, 0}, {'i', 5, 1}, {'d', 0, 1}, {'d', 0, 0}, {'d', 0, -1}},
                               {},
                               {0, 1}},
                      // Capacity 0 must still accept insertions (doubling from zero).
                      HeapCase{"ZeroCapacityGrows",
                               0,
                               {{'i', 3, 0}, {'i', 1, 1}, {'i', 2, 2}, {'d', 0, 1}},
                               {2, 0},
                               {1}},
                      HeapCase{"CapacityOneTakesMany",
                               1,
                               {{'i', 9, 0},
                                {'i', 8, 1},
                                {'i', 7, 2},
                                {'i', 6, 3},
                                {'i', 5, 4},
                                {'i', 4, 5},
                                {'i', 3, 6},
                                {'i', 2, 7},
                                {'i', 1, 8}},
                               {8, 7, 5, 6, 2, 1, 4, 0, 3},
                               {}}),
    [](const ::testing::TestParamInfo<HeapCase>& info) { return std::string(info.param.name); });

TEST(HHeap, RemovedEntryReadableUntilReuse) {
  Heap h(2);
  h.ins(11, 4, 1);
  h.ins(22, 2, 1);
  const long r = h.del();
  ASSERT_EQ(r, 1);
  EXPECT_EQ(h.nodes[r].item, 22);
  EXPECT_EQ(h.nodes[r].key, 2);
  EXPECT_EQ(h.ins(33, 5, 1), r);
  EXPECT_EQ(h.nodes[r].item, 33);
}

TEST(HHeap, InsertWithoutSiftUpOnlyAppends) {
  Heap h(1);
  h.ins(0, 5, 1);
  const long node = h.ins(1, 1, 0);
  EXPECT_EQ(h.length, 2);
  EXPECT_EQ(h.heap[1], node);
  EXPECT_EQ(h.nodes[node].pos, 1);
  EXPECT_EQ(h.nodes[h.heap[0]].key, 5);
}

// Random operation sequences against a model: a multiset of (key, node) for
// the order, a stack for the free list, a map of slot contents. Copies are
// taken at random points and checked to be unaffected by later changes.
TEST(HHeap, RandomAgainstModel) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    const long capacity = static_cast<long>(rng() % 4);  // 0 .. 3: growth is exercised
    const long long keyRange = 1 + static_cast<long long>(rng() % 40);  // many ties
    Heap h(capacity);
    std::multiset<std::pair<long long, long>> live;     // (key, node)
    std::vector<long> freeStack;                        // back = most recent
    std::vector<std::pair<long long, long long>> slot;  // node -> (item, key)
    long slots = 0;
    long long nextItem = 0;

    struct Snapshot {
      Heap heap;
      std::vector<long> order;
      std::vector<std::pair<long long, long long>> contents;
      long freeList;
    };
    std::vector<Snapshot> copies;

    const int steps = 300 + static_cast<int>(rng() % 300);
    for (int s = 0; s < steps; ++s) {
      const bool insert = live.empty() || rng() % 100 < 55;
      if (insert) {
        const long long key = static_cast<long long>(rng() % keyRange) - keyRange / 2;
        const long long item = nextItem++;
        long expected;
        if (!freeStack.empty()) {
          expected = freeStack.back();
          freeStack.pop_back();
        } else {
          expected = static_cast<long>(live.size());
        }
        const long node = h.ins(item, key, 1);
        ASSERT_EQ(node, expected) << "step " << s;
        if (node >= slots) {
          slots = node + 1;
          slot.resize(static_cast<std::size_t>(slots));
        }
        slot[node] = {item, key};
        live.insert({key, node});
      } else {
        const long r = h.del();
        ASSERT_GE(r, 0);
        ASSERT_EQ(h.nodes[r].key, live.begin()->first) << "not the smallest key, step " << s;
        auto it = live.find({h.nodes[r].key, r});
        ASSERT_NE(it, live.end()) << "removed node was not in the heap";
        live.erase(it);
        freeStack.push_back(r);
        EXPECT_EQ(h.nodes[r].item, slot[r].first);
      }
      ASSERT_EQ(h.length, static_cast<long>(live.size()));
      if (!live.empty()) {
        ASSERT_EQ(h.nodes[h.heap[0]].key, live.begin()->first);
      }
      if (s % 37 == 0) {
        std::vector<long> freed = checkHeap(h, slots);
        ASSERT_EQ(freed, std::vector<long>(freeStack.rbegin(), freeStack.rend()));
        for (const auto& e : live) {
          EXPECT_EQ(h.nodes[e.second].item, slot[e.second].first);
          EXPECT_EQ(h.nodes[e.second].key, e.first);
        }
      }
      if (s % 97 == 5) {
        Snapshot snap{h, {}, {}, h.freeList};
        for (long p = 0; p < h.length; ++p) snap.order.push_back(h.heap[p]);
        for (long k = 0; k < slots; ++k) snap.contents.push_back({h.nodes[k].item, h.nodes[k].key});
        copies.push_back(snap);
        if (rng() % 2) {  // the copy can be worked on too without touching h
          Heap scratch(1);
          scratch = h;
          while (scratch.del() >= 0) {
          }
          scratch.ins(-1, -1000, 1);
          ASSERT_EQ(h.length, static_cast<long>(live.size()));
        }
      }
    }
    // Every snapshot still shows the heap as it was when it was taken.
    for (Snapshot& snap : copies) {
      ASSERT_EQ(snap.heap.length, static_cast<long>(snap.order.size()));
      EXPECT_EQ(snap.heap.freeList, snap.freeList);
      for (long p = 0; p < snap.heap.length; ++p) EXPECT_EQ(snap.heap.heap[p], snap.order[p]);
      for (std::size_t k = 0; k < snap.contents.size(); ++k)
        EXPECT_EQ(std::make_pair(snap.heap.nodes[static_cast<long>(k)].item,
                                 snap.heap.nodes[static_cast<long>(k)].key),
                  snap.contents[k]);
      // Draining a copy yields its keys in non-decreasing order.
      long long last = LLONG_MIN;
      for (long r = snap.heap.del(); r >= 0; r = snap.heap.del()) {
        EXPECT_GE(snap.heap.nodes[r].key, last);
        last = snap.heap.nodes[r].key;
      }
    }
    // Draining the original yields exactly the model's keys in order.
    for (const auto& e : live) {
      const long r = h.del();
      ASSERT_GE(r, 0);
      EXPECT_EQ(h.nodes[r].key, e.first);
    }
    EXPECT_EQ(h.del(), -1);
  }
}

}  // namespace
