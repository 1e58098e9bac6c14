// knapsack.cpp - the knapsack constraint inside Gecode: the propagator (one
// template over Boolean and 0/1 integer item views), the state it shares
// between the spaces of a search (a Twinsieve per search thread and the trail
// of assignments that brings it to any space), and the post functions.
//
// Why the sharing: a Twinsieve holds about 270 bytes per item. Copied per
// clone it would make every clone O(n) and dominate the space. Instead each
// space holds only a pointer into a persistent trail: a tree of immutable
// steps, one per propagation that saw items assigned, each pointing to its
// parent. A space's assignment (of this propagator's items) is exactly the
// union of the steps from its head to the root. A Twinsieve remembers the step
// it was last brought to; serving another space it walks to the common
// ancestor of the two steps, releasing what it had below it, and applies what
// the target has below it. Depth-first search moves between neighbouring
// steps, so the walk is short; a restart or a stolen space walks further but
// is never wrong. Steps are reference counted atomically, so spaces of
// different threads may share them; a Twinsieve is used by one thread at a
// time (slots with a try-lock), so the threads never share one.
//
// The two sums are propagated here too, to bounds like Gecode's linear, but
// in time independent of n: the free positive and negative coefficient sums
// are kept by the advisors, and the free item with the largest |coefficient|
// is found by a cursor that only moves forward within a space.
#include "gecode/knapsack/knapsack.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

#include "twinsieve/twinsieve.h"
#include "gecode/knapsack/knapsack_dp.h"
#include "gecode/knapsack/view_of.h"

namespace twinsieve {
namespace {

using namespace Gecode;

// --- the trail -----------------------------------------------------------------
// One propagation's newly assigned items, kept in the form Twinsieve::update
// takes (the items, then their values as bytes after them), so that bringing
// a Twinsieve one step down, the usual move of depth-first search, copies
// nothing.
struct Step {
  std::atomic<long> refs;
  Step* parent;   // owned reference
  long long depth;  // 1 for a step without parent
  long long count;
  long long items[1];

  const unsigned char* codes() const {
    return reinterpret_cast<const unsigned char*>(items + count);
  }
};

// Steps are made and dropped at almost every propagation: the blocks of
// the small ones are kept for reuse, per thread (a block dropped by one
// thread serves the next step of that thread), instead of going back to
// the heap. A block of class c holds 2^(c+2) items.
class StepBlocks {
 public:
  static constexpr int classCount = 6;  // up to 128 items; larger steps use the heap
  static constexpr std::size_t sparePerClass = 256;

  ~StepBlocks() {
    for (auto& list : spare)
      for (void* b : list) std::free(b);
    gone = true;
  }

  // The class of a step of count items, or classCount when none holds it.
  static int classOf(long long count) {
    int c = 0;
    while (c < classCount && (4LL << c) < count) ++c;
    return c;
  }
  static std::size_t bytesOf(long long room) {
    return sizeof(Step) + (sizeof(long long) + 1) * static_cast<std::size_t>(room);
  }

  void* take(int c) {
    if (c < classCount && !gone && !spare[c].empty()) {
      void* b = spare[c].back();
      spare[c].pop_back();
      return b;
    }
    return std::malloc(bytesOf(c < classCount ? 4LL << c : 0));
  }
  void give(void* b, int c) {
    if (c < classCount && !gone && spare[c].size() < sparePerClass) {
      spare[c].push_back(b);
      return;
    }
    std::free(b);
  }

 private:
  std::vector<void*> spare[classCount];
  // Set when the thread's blocks were freed at its exit: a step dropped
  // after that (by a destructor that runs later) goes back to the heap.
  static thread_local bool gone;
};

thread_local bool StepBlocks::gone = false;
thread_local StepBlocks stepBlocks;

// entries: item*2 + value.
Step* newStep(Step* parent, const unsigned int* entries, long long count) {
  const std::size_t n = static_cast<std::size_t>(count);
  const int c = StepBlocks::classOf(count);
  void* memory = c < StepBlocks::classCount ? stepBlocks.take(c)
                                            : std::malloc(StepBlocks::bytesOf(count));
  if (!memory) throw std::bad_alloc();
  Step* s = static_cast<Step*>(memory);
  new (&s->refs) std::atomic<long>(1);
  s->parent = parent;
  s->depth = parent ? parent->depth + 1 : 1;
  s->count = count;
  unsigned char* codes = reinterpret_cast<unsigned char*>(s->items + count);
  for (std::size_t k = 0; k < n; ++k) {
    s->items[k] = static_cast<long long>(entries[k] >> 1);
    codes[k] = static_cast<unsigned char>(entries[k] & 1u);
  }
  return s;
}

void retain(Step* s) {
  if (s) s->refs.fetch_add(1, std::memory_order_relaxed);
}

// Iterative, so that dropping a long chain does not recurse.
void drop(Step* s) {
  while (s && s->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Step* parent = s->parent;
    const int c = StepBlocks::classOf(s->count);
    s->refs.~atomic();
    stepBlocks.give(s, c);
    s = parent;
  }
}

constexpr unsigned char heldNone = 255;
constexpr unsigned char heldKept = 254;

// --- what the spaces of one posted constraint share -------------------------------
// A Twinsieve and the step whose assignment it holds.
struct Slot {
  std::mutex busy;
  std::atomic<std::thread::id> lastUser{};
  Twinsieve* sieve = nullptr;
  Step* at = nullptr;
  std::vector<long long> items;       // scratch for update()
  std::vector<unsigned char> codes;
  std::vector<long long> assigned;    // scratch: a walk's steps down
  std::vector<unsigned char> assignedCodes;
  std::vector<long long> ones, zeros; // the filter's lists, 2n entries each
  std::vector<Step*> up, down;
  // Per item, during a walk between steps: the value a released step held
  // it at, kept (heldKept) when a step down holds it there too, else heldNone.
  std::vector<unsigned char> held;
  // The exact tier (knapsack_dp.h), made at its first run; the propagations
  // it waits before its next run, the wait it was last given, and the states
  // of its last run that decided (0: none has yet).
  std::unique_ptr<detail::KnapsackDp> dp;
  long long dpWait = 0, dpSkip = 0, dpDecidedStates = 0;
  bool dpFirstRun = true;
  // The long run the first one, cut short, left for later: due once the
  // threshold has risen above the first run's (a solution came in) or the
  // search has gone below the node of the first run.
  bool dpLongRunDue = false;
  long long dpFirstThreshold = 0, dpFirstFree = 0;
  // States the runs at nodes may still make: each propagation adds a few
  // per free item, so that the tier takes a bounded share of the search.
  long long dpCredit = 0;

  ~Slot() {
    delete sieve;
    drop(at);
  }
};

// Shared by the propagator's copies in every space of every thread through
// a SharedHandle (Gecode's reference count, atomic in a threaded build).
class Shared : public SharedHandle::Object {
 public:
  Shared(std::vector<long long>&& w_, std::vector<long long>&& p_)
      : w(std::move(w_)), p(std::move(p_)) {
    const long long n = static_cast<long long>(w.size());
    for (long long i = 0; i < n; ++i) byWeight.push_back(static_cast<int>(i));
    byProfit = byWeight;
    auto mag = [](long long v) { return v < 0 ? -v : v; };
    std::stable_sort(byWeight.begin(), byWeight.end(),
                     [&](int a, int b) { return mag(w[a]) > mag(w[b]); });
    std::stable_sort(byProfit.begin(), byProfit.end(),
                     [&](int a, int b) { return mag(p[a]) > mag(p[b]); });
    for (auto& s : slots) s.store(nullptr, std::memory_order_relaxed);
  }
  ~Shared() override {
    for (auto& s : slots) delete s.load(std::memory_order_relaxed);
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // A slot no other thread uses now, locked: the one this thread used last
  // (its Twinsieve is then near this thread's spaces), else one no thread has
  // used (created when needed), else any. A thread never takes another's
  // slot while there is room for one of its own: the two would take it from
  // each other on every propagation, walking between their subtrees each time.
  Slot* acquire() {
    const std::thread::id me = std::this_thread::get_id();
    for (int k = 0; k < slotCount; ++k) {
      Slot* s = slots[k].load(std::memory_order_acquire);
      if (!s) break;
      if (s->lastUser.load(std::memory_order_relaxed) == me && s->busy.try_lock()) return s;
    }
    for (int k = 0; k < slotCount; ++k) {
      Slot* s = slots[k].load(std::memory_order_acquire);
      if (!s) {
        std::lock_guard<std::mutex> guard(grow);
        s = slots[k].load(std::memory_order_acquire);
        if (!s) {
          s = new Slot;
          s->ones.resize(2 * w.size() + 1);
          s->zeros.resize(2 * w.size() + 1);
          s->held.assign(w.size(), heldNone);
          s->sieve = new Twinsieve(static_cast<long long>(w.size()), w.data(), p.data(), 0, 0);
          slots[k].store(s, std::memory_order_release);
        }
      }
      if (s->lastUser.load(std::memory_order_relaxed) != std::thread::id() || !s->busy.try_lock())
        continue;
      if (s->lastUser.load(std::memory_order_relaxed) == std::thread::id()) {
        s->lastUser.store(me, std::memory_order_relaxed);
        return s;
      }
      s->busy.unlock();  // claimed by another thread meanwhile
    }
    // Every slot claimed: any free one, else wait for the first.
    for (int k = 0; k < slotCount; ++k) {
      Slot* s = slots[k].load(std::memory_order_acquire);
      if (s->busy.try_lock()) {
        s->lastUser.store(me, std::memory_order_relaxed);
        return s;
      }
    }
    Slot* s = slots[0].load(std::memory_order_acquire);
    s->busy.lock();
    s->lastUser.store(me, std::memory_order_relaxed);
    return s;
  }

  static constexpr int slotCount = 64;
  const std::vector<long long> w, p;   // per item of the propagator
  std::vector<int> byWeight, byProfit; // items by decreasing |w|, |p|
  std::atomic<Slot*> slots[slotCount];
  std::mutex grow;
};

// Brings the slot's Twinsieve to the assignment of the steps from target up.
// Between two steps that are not parent and child, the walk releases the
// steps below their common ancestor and applies the target's; an item that
// both sides hold at the same value (a search recomputing a space assigns
// again what its sibling held, in other steps) is left fixed instead.
void bringTo(Slot& slot, Step* target) {
  Step* c = slot.at;
  Step* t = target;
  if (t && t->parent == c) {
    // One step down: the step is already in update's form.
    if (t->count > 0) slot.sieve->update(t->items, t->count, t->codes(), 0);
  } else if (c != t) {
    slot.up.clear();
    slot.down.clear();
    while (c != t) {
      const long long dc = c ? c->depth : 0, dt = t ? t->depth : 0;
      if (dc >= dt) {
        slot.up.push_back(c);
        c = c->parent;
      }
      if (dt >= dc) {
        slot.down.push_back(t);
        t = t->parent;
      }
    }
    unsigned char* const held = slot.held.data();
    for (const Step* s : slot.up) {
      const unsigned char* codes = s->codes();
      for (long long k = 0; k < s->count; ++k) held[s->items[k]] = codes[k];
    }
    // The steps down as a single step would give them; what they hold at the
    // value a released step held it at stays as it is.
    slot.assigned.clear();
    slot.assignedCodes.clear();
    for (auto it = slot.down.rbegin(); it != slot.down.rend(); ++it) {
      const Step* s = *it;
      const unsigned char* codes = s->codes();
      for (long long k = 0; k < s->count; ++k) {
        const long long item = s->items[k];
        if (held[item] == codes[k]) {
          held[item] = heldKept;
        } else {
          slot.assigned.push_back(item);
          slot.assignedCodes.push_back(codes[k]);
        }
      }
    }
    // One request, the releases first (an item that a step down assigns the
    // other value is released before it), so that a long walk recomputes
    // the trees once.
    slot.items.clear();
    for (const Step* s : slot.up) {
      for (long long k = 0; k < s->count; ++k) {
        const long long item = s->items[k];
        if (held[item] != heldKept) slot.items.push_back(item);
        held[item] = heldNone;
      }
    }
    slot.codes.assign(slot.items.size(), 255);
    slot.items.insert(slot.items.end(), slot.assigned.begin(), slot.assigned.end());
    slot.codes.insert(slot.codes.end(), slot.assignedCodes.begin(), slot.assignedCodes.end());
    if (!slot.items.empty())
      slot.sieve->update(slot.items.data(), static_cast<long long>(slot.items.size()),
                         slot.codes.data(), 0);
  }
  retain(target);
  drop(slot.at);
  slot.at = target;
}

// A reference to a Shared.
class SharedRef : public SharedHandle {
 public:
  explicit SharedRef(Shared* s) : SharedHandle(s) {}
  Shared* operator->() const { return static_cast<Shared*>(object()); }
  Shared& operator*() const { return *operator->(); }
};

class SlotLock {
 public:
  explicit SlotLock(Shared& shared) : slot(shared.acquire()) {}
  ~SlotLock() { slot->busy.unlock(); }
  SlotLock(const SlotLock&) = delete;
  SlotLock& operator=(const SlotLock&) = delete;
  Slot* slot;
};

// A limit of the whole constraint as a limit of the Twinsieve's items: the
// items assigned when posting are the base. A capacity of the relaxation may
// be any long long, so the difference can pass 64 bits; beyond them it is
// beyond every load, and the Twinsieve takes any such value alike.
long long lessBase(long long limit, long long base) {
  const __int128 v = static_cast<__int128>(limit) - base;
  return v > LLONG_MAX ? LLONG_MAX : v < LLONG_MIN ? LLONG_MIN : static_cast<long long>(v);
}

// --- the propagator -------------------------------------------------------------------
// View: Int::BoolView or Int::IntView (domain within 0..1). With sums, load
// and profit are the two sums; without, capacity is a constant and profit's
// equality is the caller's.
template <class View>
class Knapsack : public Propagator {
 protected:
  class ItemAdvisor : public ViewAdvisor<View> {
   public:
    int item;
    ItemAdvisor(Space& home, Propagator& p, Council<ItemAdvisor>& c, View v, int i)
        : ViewAdvisor<View>(home, p, c, v), item(i) {}
    ItemAdvisor(Space& home, ItemAdvisor& a) : ViewAdvisor<View>(home, a), item(a.item) {}
  };

  // x holds the free items' views only (an advisor drops its item's when it
  // is assigned), so that a clone copies no view of an assigned item.
  ViewArray<View> x;
  int* itemOf;   // per position of x: its item
  int* placeOf;  // per item: its position in x, or -1 - value once dropped
  Council<ItemAdvisor> council;
  Int::IntView load, profit;
  SharedRef shared;  // destroyed in dispose: a space never runs an actor's destructor
  // shared's coefficients, held here so that an advisor, run once per item
  // assigned, reads them without first loading shared.
  const long long *weights, *profits;
  Step* head;                // owned reference; null: nothing assigned yet
  unsigned int* pending;     // assigned since the last propagation (item*2 + value)
  int pendingCount, pendingRoom;
  int freeCount;
  bool withSums;
  long long capacity;        // without sums
  long long loadBase, profitBase;  // items assigned when posted (not in the Twinsieve)
  long long loadFixed, profitFixed;  // sums over the items assigned 1 (and constants)
  long long weightNegFree, weightPosFree, profitNegFree, profitPosFree;
  int weightCursor, profitCursor;  // into shared->byWeight / byProfit

  Knapsack(Home home, ViewArray<View>& x0, Int::IntView load0, Int::IntView profit0,
           const SharedRef& shared0, bool withSums0, long long capacity0, long long loadBase0,
           long long profitBase0)
      : Propagator(home), x(x0), itemOf(nullptr), placeOf(nullptr), council(home), load(load0), profit(profit0),
        shared(shared0), weights(shared0->w.data()), profits(shared0->p.data()), head(nullptr), pending(nullptr), pendingCount(0), pendingRoom(0),
        freeCount(x0.size()), withSums(withSums0), capacity(capacity0), loadBase(loadBase0),
        profitBase(profitBase0), loadFixed(loadBase0), profitFixed(profitBase0), weightNegFree(0), weightPosFree(0), profitNegFree(0),
        profitPosFree(0), weightCursor(0), profitCursor(0) {
    itemOf = static_cast<Space&>(home).alloc<int>(x.size());
    placeOf = static_cast<Space&>(home).alloc<int>(x.size());
    for (int i = 0; i < x.size(); ++i) {
      itemOf[i] = placeOf[i] = i;
      (void)new (home) ItemAdvisor(home, *this, council, x[i], i);
      const long long wi = shared->w[i], pi = shared->p[i];
      (wi < 0 ? weightNegFree : weightPosFree) += wi;
      (pi < 0 ? profitNegFree : profitPosFree) += pi;
    }
    if (withSums) load.subscribe(home, *this, Int::PC_INT_BND);
    profit.subscribe(home, *this, Int::PC_INT_BND);
    pendingRoom = 4;
    pending = static_cast<Space&>(home).alloc<unsigned int>(pendingRoom);
    home.notice(*this, AP_DISPOSE);
  }

  Knapsack(Space& home, Knapsack& other)
      : Propagator(home, other), shared(other.shared), weights(other.weights),
        profits(other.profits), head(other.head),
        pendingCount(other.pendingCount), freeCount(other.freeCount),
        withSums(other.withSums), capacity(other.capacity), loadBase(other.loadBase),
        profitBase(other.profitBase), loadFixed(other.loadFixed),
        profitFixed(other.profitFixed), weightNegFree(other.weightNegFree),
        weightPosFree(other.weightPosFree), profitNegFree(other.profitNegFree),
        profitPosFree(other.profitPosFree), weightCursor(other.weightCursor),
        profitCursor(other.profitCursor) {
    // When an allocation throws (memory exhausted), the handle, constructed
    // already, gives its reference back; the step's is taken after them.
    pendingRoom = std::max(4, pendingCount);
    pending = home.alloc<unsigned int>(pendingRoom);
    const int items = static_cast<int>(shared->w.size());
    itemOf = home.alloc<int>(other.x.size());
    placeOf = home.alloc<int>(items);
    std::copy(other.pending, other.pending + pendingCount, pending);
    std::copy(other.itemOf, other.itemOf + other.x.size(), itemOf);
    std::copy(other.placeOf, other.placeOf + items, placeOf);
    x.update(home, other.x);
    council.update(home, other.council);
    load.update(home, other.load);
    profit.update(home, other.profit);
    retain(head);
  }

 public:
  Actor* copy(Space& home) override { return new (home) Knapsack(home, *this); }

  // A failed space is only ever deleted, and a space whose clone ran out of
  // memory is left with its variables forwarded to the unfinished copy: there
  // the subscriptions are not touched, only the references to the shared
  // state and the trail, which live outside the space, are released.
  size_t dispose(Space& home) override {
    home.ignore(*this, AP_DISPOSE);
    if (!home.failed()) {
      council.dispose(home);
      if (withSums) load.cancel(home, *this, Int::PC_INT_BND);
      profit.cancel(home, *this, Int::PC_INT_BND);
    }
    drop(head);
    head = nullptr;
    shared.~SharedRef();
    (void)Propagator::dispose(home);
    return sizeof(*this);
  }

  PropCost cost(const Space&, const ModEventDelta&) const override {
    return PropCost::linear(PropCost::LO, freeCount);
  }

  void reschedule(Space& home) override {
    if (withSums) load.reschedule(home, *this, Int::PC_INT_BND);
    profit.reschedule(home, *this, Int::PC_INT_BND);
    if (pendingCount > 0) Int::IntView::schedule(home, *this, Int::ME_INT_BND);
  }

  ExecStatus advise(Space& home, Advisor& a0, const Delta&) override {
    ItemAdvisor& a = static_cast<ItemAdvisor&>(a0);
    const View v = a.view();
    if (!v.assigned()) return ES_FIX;
    const int i = a.item;
    const long long wi = weights[i], pi = profits[i];
    (wi < 0 ? weightNegFree : weightPosFree) -= wi;
    (pi < 0 ? profitNegFree : profitPosFree) -= pi;
    const int value = v.val();
    if (value == 1) loadFixed += wi, profitFixed += pi;
    --freeCount;
    if (pendingCount == pendingRoom) {
      const int room = 2 * pendingRoom;
      pending = home.realloc<unsigned int>(pending, pendingRoom, room);
      pendingRoom = room;
    }
    pending[pendingCount++] = static_cast<unsigned int>(i) * 2u + static_cast<unsigned int>(value);
    const int place = placeOf[i], last = x.size() - 1;
    x.move_lst(place);
    itemOf[place] = itemOf[last];
    placeOf[itemOf[place]] = place;
    placeOf[i] = -1 - value;
    return home.ES_NOFIX_DISPOSE(council, a);
  }

  ExecStatus propagate(Space& home, const ModEventDelta&) override {
    bool changed = false;
    if (withSums) {
      // Bounds of both sums, then the items whose |coefficient| exceeds the
      // slack; repeated, as each assignment moves the sums.
      for (;;) {
        bool again = false;
        ExecStatus es = sumBounds(home, load, loadFixed, weightNegFree, weightPosFree,
                                  shared->w, shared->byWeight, weightCursor, again);
        if (es != ES_OK) return es;
        es = sumBounds(home, profit, profitFixed, profitNegFree, profitPosFree, shared->p,
                       shared->byProfit, profitCursor, again);
        if (es != ES_OK) return es;
        if (!again) break;
        changed = true;
      }
    }
    if (freeCount == 0) {
      if (withSums) {
        GECODE_ME_CHECK(load.eq(home, loadFixed));
        GECODE_ME_CHECK(profit.eq(home, profitFixed));
      } else {
        if (loadFixed > capacity) return ES_FAILED;
        if (profitFixed < profit.min()) return ES_FAILED;
        if (profitFixed < profit.max()) GECODE_ME_CHECK(profit.lq(home, profitFixed));
      }
      return home.ES_SUBSUMED(*this);
    }

    if (pendingCount > 0) {
      head = newStep(head, pending, pendingCount);  // the space's reference moves to the new step
      pendingCount = 0;
    }

    // The Twinsieve knows the items that were free when posted; the others
    // are the bases.
    const long long cap = withSums ? static_cast<long long>(load.max()) : capacity;
    const long long threshold = profit.min();
    SlotLock lock(*shared);
    Slot& slot = *lock.slot;
    bringTo(slot, head);
    Twinsieve& sieve = *slot.sieve;
    // A limit set again to its value would only drop the bounds the
    // Twinsieve holds for the assignment it is at.
    const long long sieveCapacity = lessBase(cap, loadBase);
    const long long sieveThreshold = lessBase(threshold, profitBase);
    if (sieve.capacity != sieveCapacity) sieve.setNewCapacity(sieveCapacity);
    if (sieve.profitThreshold != sieveThreshold) sieve.setNewThreshold(sieveThreshold);

    long long bound = sieve.getUpperBoundProfitFloor();
    if (bound == LLONG_MIN) return ES_FAILED;
    bound += profitBase;
    if (bound < threshold) return ES_FAILED;
    if (bound < profit.max()) {
      GECODE_ME_CHECK(profit.lq(home, static_cast<int>(bound)));
      changed = true;
    }
    long long least = sieve.getLowerBoundWeightCeil();
    if (least == LLONG_MAX) return ES_FAILED;
    least += loadBase;
    if (least > cap) return ES_FAILED;
    if (withSums && least > load.min()) {
      GECODE_ME_CHECK(load.gq(home, static_cast<int>(least)));
      changed = true;
    }

    long long onesCount = 0, zerosCount = 0;
    if (sieve.filter(slot.ones.data(), slot.zeros.data(), onesCount, zerosCount, 1) < 0)
      return ES_FAILED;
    // An item in both lists fails on its second assignment.
    for (long long k = 0; k < onesCount; ++k) {
      const ModEvent me = assign(home, static_cast<int>(slot.ones[k]), 1);
      if (me_failed(me)) return ES_FAILED;
      if (me != ME_GEN_NONE) changed = true;
    }
    for (long long k = 0; k < zerosCount; ++k) {
      const ModEvent me = assign(home, static_cast<int>(slot.zeros[k]), 0);
      if (me_failed(me)) return ES_FAILED;
      if (me != ME_GEN_NONE) changed = true;
    }
    if (!changed) return exactTier(home, slot, cap, threshold);
    return ES_NOFIX;
  }

  // The exact tier beyond the LP bound, at the fixpoint of the rest: run at
  // every propagation while it fails nodes or lowers the profit's bound,
  // else ever more rarely, so that where the LP bound suffices it costs
  // little.
  ExecStatus exactTier(Space& home, Slot& slot, long long cap, long long threshold) {
    if (!knapsackDpTierOn()) return ES_FIX;
    slot.dpCredit = std::min(slot.dpCredit + 64LL * freeCount, 1LL << 40);
    const bool longRun = slot.dpLongRunDue && (threshold > slot.dpFirstThreshold ||
                                               freeCount < slot.dpFirstFree);
    if (!slot.dpFirstRun && !longRun && slot.dpCredit <= 0) return ES_FIX;
    if (!longRun && slot.dpWait > 0) {
      --slot.dpWait;
      return ES_FIX;
    }
    if (!slot.dp) slot.dp.reset(new detail::KnapsackDp(shared->w, shared->p));
    // One long run may take a second or so: its exact best closes the
    // search once a solution of that profit is in. The first run, at the
    // root, is short: where the root heuristic's solution then meets the
    // other bounds, the long run is never needed, and after that solution
    // its higher threshold prunes far more. Later runs may take a few times
    // what the last decided one took.
    const bool first = slot.dpFirstRun;
    const long long budget =
        first ? 1LL << 22
              : longRun ? 1LL << 27 : std::max({1LL << 20, 64LL * freeCount, 4 * slot.dpDecidedStates});
    if (first) {
      slot.dpFirstThreshold = threshold;
      slot.dpFirstFree = freeCount;
    }
    if (longRun) slot.dpLongRunDue = false;
    slot.dpFirstRun = false;
    const detail::KnapsackDp::Result r =
        slot.dp->solve([this](int i) { return !assigned(i); }, lessBase(cap, loadFixed),
                       lessBase(threshold, profitFixed), budget);
    if (r.outcome != detail::KnapsackDp::Outcome::Unknown)
      slot.dpDecidedStates = std::max(1LL, slot.dp->statesOfLastRun());
    if (first && r.outcome == detail::KnapsackDp::Outcome::Unknown) slot.dpLongRunDue = true;
    if (!first && !longRun) slot.dpCredit -= slot.dp->statesOfLastRun();
    bool paid = false;
    ExecStatus es = ES_FIX;
    // A run that ran out of states waits longer than one that decided
    // without a gain: the next may run out again.
    const long long longestWait = r.outcome == detail::KnapsackDp::Outcome::Unknown ? 65535 : 255;
    if (r.outcome == detail::KnapsackDp::Outcome::Below) {
      detail::noteDpFailure();
      paid = true;
      es = ES_FAILED;
    } else if (r.outcome == detail::KnapsackDp::Outcome::Best) {
      const long long best = r.best + profitFixed;
      if (best < profit.max()) {
        // A lower bound pays only when it fails the node: the runs that
        // merely lower it would else run at every node.
        detail::noteDpBound();
        es = me_failed(profit.lq(home, static_cast<int>(best))) ? ES_FAILED : ES_NOFIX;
      }
    }
    slot.dpSkip = paid ? 0 : std::min(2 * slot.dpSkip + 1, longestWait);
    slot.dpWait = slot.dpSkip;
    return es;
  }

  // An item's view's eq, also for an item whose view was dropped.
  ModEvent assign(Space& home, int item, int value) {
    const int place = placeOf[item];
    if (place >= 0) return x[place].eq(home, value);
    return -1 - place == value ? ME_GEN_NONE : ME_GEN_FAILED;
  }

  bool assigned(int item) const {
    const int place = placeOf[item];
    return place < 0 || x[place].assigned();
  }

  // Bounds of sum = fixed + (free terms), then every free item whose one value
  // would leave the sum's domain; again is set when an item was assigned.
  ExecStatus sumBounds(Space& home, Int::IntView sum, const long long& fixed,
                       const long long& negFree, const long long& posFree,
                       const std::vector<long long>& coef, const std::vector<int>& order,
                       int& cursor, bool& again) {
    for (;;) {
      const long long lo = fixed + negFree, hi = fixed + posFree;
      if (lo > sum.max() || hi < sum.min()) return ES_FAILED;
      if (lo > sum.min()) GECODE_ME_CHECK(sum.gq(home, static_cast<int>(lo)));
      if (hi < sum.max()) GECODE_ME_CHECK(sum.lq(home, static_cast<int>(hi)));
      const int size = static_cast<int>(order.size());
      while (cursor < size && assigned(order[cursor])) ++cursor;
      if (cursor == size) return ES_OK;
      const int i = order[cursor];
      const long long a = coef[i];
      const long long magnitude = a < 0 ? -a : a;
      const long long slack = std::min(static_cast<long long>(sum.max()) - lo,
                                       hi - static_cast<long long>(sum.min()));
      if (magnitude <= slack) return ES_OK;
      // Setting x to 1 moves lo up by a (a > 0) or hi down by |a| (a < 0).
      const bool oneFails = a > 0 ? lo + a > sum.max() : hi + a < sum.min();
      GECODE_ME_CHECK(assign(home, i, oneFails ? 0 : 1));
      again = true;
    }
  }

  static ExecStatus post(Home home, ViewArray<View>& x, Int::IntView load, Int::IntView profit,
                         std::vector<long long>&& w, std::vector<long long>&& p, bool withSums,
                         long long capacity, long long loadBase, long long profitBase) {
    const SharedRef shared(new Shared(std::move(w), std::move(p)));
    (void)new (home)
        Knapsack(home, x, load, profit, shared, withSums, capacity, loadBase, profitBase);
    return ES_OK;
  }
};

// --- post functions -----------------------------------------------------------------
using detail::ViewOf;

// Items after merging repeated variables and folding assigned ones into the
// constants; items whose merged coefficients are both zero are left out.
template <class Var>
struct Items {
  std::vector<Var> vars;
  std::vector<long long> w, p;
  long long loadBase = 0, profitBase = 0;
};

template <class Var, class VarArgs>
Items<Var> gather(const std::vector<long long>& w, const std::vector<long long>& p,
                  const VarArgs& x) {
  Items<Var> items;
  std::unordered_map<const void*, std::size_t> seen;
  for (int i = 0; i < x.size(); ++i) {
    if (x[i].assigned()) {
      if (x[i].val() == 1) items.loadBase += w[i], items.profitBase += p[i];
      continue;
    }
    const void* key = x[i].varimp();
    auto found = seen.find(key);
    if (found == seen.end()) {
      seen.emplace(key, items.vars.size());
      items.vars.push_back(x[i]);
      items.w.push_back(w[i]);
      items.p.push_back(p[i]);
    } else {
      items.w[found->second] += w[i];
      items.p[found->second] += p[i];
    }
  }
  std::size_t kept = 0;
  for (std::size_t k = 0; k < items.vars.size(); ++k) {
    if (items.w[k] == 0 && items.p[k] == 0) continue;
    items.vars[kept] = items.vars[k];
    items.w[kept] = items.w[k];
    items.p[kept] = items.p[k];
    ++kept;
  }
  items.vars.resize(kept);
  items.w.resize(kept);
  items.p.resize(kept);
  return items;
}

void checkZeroOne(const IntVarArgs& x, const char* where) {
  for (int i = 0; i < x.size(); ++i)
    if (x[i].min() < 0 || x[i].max() > 1) throw Int::NotZeroOne(where);
}
void checkZeroOne(const BoolVarArgs&, const char*) {}

// The Twinsieve's numeric contract: the absolute values of the coefficients
// add up to at most Twinsieve::sumLimit. With sums, the sums' domains add
// Gecode's int range for the positive and for the negative coefficients.
void checkSums(const std::vector<long long>& a, long long sideLimit, const char* where) {
  __int128 pos = 0, neg = 0;
  for (long long v : a) {
    (v > 0 ? pos : neg) += v;
    if (pos > sideLimit || neg < -sideLimit || pos - neg > Twinsieve::sumLimit)
      throw Int::OutOfLimits(where);
  }
}

template <class Var, class VarArgs>
void postKnapsack(Home home, const IntArgs& w, const IntArgs& p, const VarArgs& x, IntVar load,
                  IntVar profit) {
  const char* where = "twinsieve::knapsack";
  if (w.size() != x.size() || p.size() != x.size()) throw Int::ArgumentSizeMismatch(where);
  checkZeroOne(x, where);
  std::vector<long long> wl(w.begin(), w.end()), pl(p.begin(), p.end());
  checkSums(wl, Int::Limits::max, where);
  checkSums(pl, Int::Limits::max, where);
  GECODE_POST;
  Items<Var> items = gather<Var>(wl, pl, x);
  Int::IntView lv(load), pv(profit);
  if (items.vars.empty()) {
    GECODE_ME_FAIL(lv.eq(home, items.loadBase));
    GECODE_ME_FAIL(pv.eq(home, items.profitBase));
    return;
  }
  using View = typename ViewOf<Var>::type;
  ViewArray<View> xv(home, static_cast<int>(items.vars.size()));
  for (int i = 0; i < xv.size(); ++i) xv[i] = View(items.vars[static_cast<std::size_t>(i)]);
  GECODE_ES_FAIL(Knapsack<View>::post(home, xv, lv, pv, std::move(items.w), std::move(items.p),
                                      true, 0, items.loadBase, items.profitBase));
}

template <class Var, class VarArgs>
void postRelaxation(Home home, const std::vector<long long>& w, const std::vector<long long>& p,
                    const VarArgs& x, long long capacity, IntVar profit) {
  const char* where = "twinsieve::knapsackRelaxation";
  if (static_cast<long long>(w.size()) != x.size() ||
      static_cast<long long>(p.size()) != x.size())
    throw Int::ArgumentSizeMismatch(where);
  checkZeroOne(x, where);
  checkSums(w, Twinsieve::sumLimit, where);
  checkSums(p, Twinsieve::sumLimit, where);
  GECODE_POST;
  Items<Var> items = gather<Var>(w, p, x);
  Int::IntView pv(profit);
  if (items.vars.empty()) {
    if (items.loadBase > capacity || items.profitBase < pv.min()) {
      home.fail();
      return;
    }
    if (items.profitBase < pv.max()) GECODE_ME_FAIL(pv.lq(home, items.profitBase));
    return;
  }
  using View = typename ViewOf<Var>::type;
  ViewArray<View> xv(home, static_cast<int>(items.vars.size()));
  for (int i = 0; i < xv.size(); ++i) xv[i] = View(items.vars[static_cast<std::size_t>(i)]);
  GECODE_ES_FAIL(Knapsack<View>::post(home, xv, pv, pv, std::move(items.w), std::move(items.p),
                                      false, capacity, items.loadBase, items.profitBase));
}

}  // namespace

void knapsack(Home home, const IntArgs& w, const IntArgs& p, const BoolVarArgs& x, IntVar load,
              IntVar profit, IntPropLevel) {
  postKnapsack<BoolVar>(home, w, p, x, load, profit);
}

void knapsack(Home home, const IntArgs& w, const IntArgs& p, const IntVarArgs& x, IntVar load,
              IntVar profit, IntPropLevel) {
  postKnapsack<IntVar>(home, w, p, x, load, profit);
}

void knapsackRelaxation(Home home, const std::vector<long long>& w,
                        const std::vector<long long>& p, const BoolVarArgs& x, long long capacity,
                        IntVar profit) {
  postRelaxation<BoolVar>(home, w, p, x, capacity, profit);
}

void knapsackRelaxation(Home home, const std::vector<long long>& w,
                        const std::vector<long long>& p, const IntVarArgs& x, long long capacity,
                        IntVar profit) {
  postRelaxation<IntVar>(home, w, p, x, capacity, profit);
}

}  // namespace twinsieve
