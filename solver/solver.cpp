// solver.cpp - Solver: the random instance and its listing, the depth-first
// branch and bound over the Twinsieve propagator, and the solution report.
#include "solver/solver.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "twinsieve/twinsieve.h"

namespace {

bool contains(const std::list<long long>& list, long long item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The lists mirror sets of items: an item is appended only if it is absent.
void appendOnce(std::list<long long>& list, long long item) {
  if (!contains(list, item)) list.push_back(item);
}

}  // namespace

Solver::Solver() : Solver(static_cast<unsigned int>(time(nullptr))) {}

Solver::Solver(unsigned int seed)
    : propagator(nullptr),
      numberOfItems(0),
      capacity(0),
      profitThreshold(0),
      weights(nullptr),
      profits(nullptr),
      solutionFound(false),
      bestProfit(-1),
      bestItems(nullptr),
      freeItems(nullptr),
      fixedToOne(nullptr),
      nodesExplored(0) {
  srand(seed);
  solutionFound = false;
  nodesExplored = 0;
  bestProfit = -1;
  bestItems = new std::vector<long long>();
  freeItems = new std::list<long long>();
  fixedToOne = new std::list<long long>();
  numberOfItems = rand() % 20 + 20;
  capacity = rand() % 100 + 100;
  profitThreshold = 0;
  weights = static_cast<long long*>(malloc(sizeof(long long) * numberOfItems));
  profits = static_cast<long long*>(malloc(sizeof(long long) * numberOfItems));
  fprintf(stderr, "The problem: \n");
  for (long long i = 0; i < numberOfItems; ++i) {
    profits[i] = rand() % 200 - 100;
    weights[i] = rand() % 200 - 100;
    freeItems->push_back(i);
    fprintf(stderr, "   %d: p: %-4d \t w: %-4d \n", static_cast<int>(i),
            static_cast<int>(profits[i]), static_cast<int>(weights[i]));
  }
  fprintf(stderr, "\n");
  propagator = new Twinsieve(numberOfItems, weights, profits, capacity, profitThreshold);
}

Solver::Solver(long long numberOfItems_, const long long* weights_, const long long* profits_,
               long long capacity_, unsigned int seed)
    : propagator(nullptr),
      numberOfItems(numberOfItems_),
      capacity(capacity_),
      profitThreshold(0),
      weights(nullptr),
      profits(nullptr),
      solutionFound(false),
      bestProfit(-1),
      bestItems(new std::vector<long long>()),
      freeItems(new std::list<long long>()),
      fixedToOne(new std::list<long long>()),
      nodesExplored(0) {
  srand(seed);
  // malloc(0) may give null; such an array is never indexed.
  weights = static_cast<long long*>(malloc(sizeof(long long) * numberOfItems));
  profits = static_cast<long long*>(malloc(sizeof(long long) * numberOfItems));
  for (long long i = 0; i < numberOfItems; ++i) {
    weights[i] = weights_[i];
    profits[i] = profits_[i];
    freeItems->push_back(i);
  }
  propagator = new Twinsieve(numberOfItems, weights, profits, capacity, profitThreshold);
}

Solver::~Solver() {
  delete propagator;
  bestItems->clear();
  delete bestItems;
  freeItems->clear();
  delete freeItems;
  fixedToOne->clear();
  delete fixedToOne;
  free(weights);
  free(profits);
}

// One node. The propagator and the two lists agree at entry and exit: an item
// is in freeItems exactly when it is free, in fixedToOne exactly when it is
// fixed to 1.
//
// The filter may name an item twice (a weightless item of positive profit is
// found by the primary's one filter and the complement's zero filter), name
// it in both lists, or name an item fixed further up the path. The request
// therefore takes only items that were free when this node began, so that the
// undo releases exactly this node's own fixings, and the lists are kept as
// sets. An item named with both codes ends at 0: zeros follow ones in the
// request, and the propagator applies entries in order. Such a node has no
// completion that reaches the threshold; since the lists still mirror the
// propagator, a leaf below it can only record a true solution of its bound.
void Solver::search() {
  ++nodesExplored;

  const long long room = 2 * numberOfItems;
  long long* ones = static_cast<long long*>(malloc(sizeof(long long) * room));
  long long* zeros = static_cast<long long*>(malloc(sizeof(long long) * room));
  long long onesCount = 0;
  long long zerosCount = 0;
  const long long found = propagator->filter(ones, zeros, onesCount, zerosCount, 1);
  if (found == -1) {
    free(ones);
    free(zeros);
    return;
  }

  long long* requestItems = nullptr;
  unsigned char* requestCodes = nullptr;
  long long requestCount = 0;
  if (found > 0) {
    requestItems = static_cast<long long*>(malloc(sizeof(long long) * found));
    requestCodes = static_cast<unsigned char*>(malloc(found));
    // Free at node start: still in freeItems, or already taken by this request.
    auto takenHere = [&](long long item) {
      return std::find(requestItems, requestItems + requestCount, item) !=
             requestItems + requestCount;
    };
    for (long long k = 0; k < onesCount; ++k) {
      const long long item = ones[k];
      if (contains(*freeItems, item)) {
        freeItems->remove(item);
        fixedToOne->push_back(item);
      } else if (!takenHere(item)) {
        continue;
      }
      requestItems[requestCount] = item;
      requestCodes[requestCount] = 1;
      ++requestCount;
    }
    for (long long k = 0; k < zerosCount; ++k) {
      const long long item = zeros[k];
      if (contains(*freeItems, item)) {
        freeItems->remove(item);
      } else if (takenHere(item)) {
        fixedToOne->remove(item);  // named among the ones too: 0 is applied last
      } else {
        continue;
      }
      requestItems[requestCount] = item;
      requestCodes[requestCount] = 0;
      ++requestCount;
    }
    if (requestCount > 0) propagator->update(requestItems, requestCount, requestCodes, 0);
  }

  // Decided on the exact floor of the bound: bound < best exactly when its
  // floor is, and at a leaf the bound is the integral profit of the leaf. The
  // rounded double could prune a node that meets the best profit exactly.
  const long long bound = propagator->getUpperBoundProfitFloor();
  const bool pruned = solutionFound && bound < bestProfit;
  if (!pruned) {
    if (freeItems->empty()) {
      // A bound of -infinity (LLONG_MIN) is a leaf that breaks the capacity:
      // no solution.
      if (bound != LLONG_MIN && (bound > bestProfit || !solutionFound)) {
        solutionFound = true;
        bestProfit = bound;
        bestItems->assign(fixedToOne->begin(), fixedToOne->end());
        propagator->setNewThreshold(bestProfit);
      }
    } else {
      const unsigned long long draw = static_cast<unsigned long long>(rand());
      const unsigned long long k = draw % static_cast<unsigned long long>(freeItems->size());
      auto it = freeItems->begin();
      std::advance(it, static_cast<long>(k));
      long long item = *it;
      freeItems->erase(it);

      unsigned char code = 0;
      propagator->update(&item, 1, &code, 0);
      search();

      fixedToOne->push_back(item);
      code = 1;
      propagator->update(&item, 1, &code, 0);
      search();

      code = 255;
      propagator->update(&item, 1, &code, 0);
      freeItems->push_back(item);
      fixedToOne->remove(item);
    }
  }

  if (requestCount > 0) {
    for (long long k = 0; k < requestCount; ++k) {
      requestCodes[k] = 255;
      appendOnce(*freeItems, requestItems[k]);
      fixedToOne->remove(requestItems[k]);
    }
    propagator->update(requestItems, requestCount, requestCodes, 0);
  }
  free(requestItems);
  free(requestCodes);
  free(ones);
  free(zeros);
}

void Solver::printSolution() {
  long long accumulatedProfit = 0;
  long long accumulatedWeight = 0;
  fprintf(stdout, "\n\n");
  fprintf(stdout, "The Problem: \n");
  fprintf(stdout, "   Number of items: %d \n", static_cast<int>(numberOfItems));
  fprintf(stdout, "   Profit threshold: %d \n", static_cast<int>(profitThreshold));
  fprintf(stdout, "   Weight threshold: %d \n", static_cast<int>(capacity));
  fprintf(stdout, "   Optimal profit: %d \n", static_cast<int>(bestProfit));
  fprintf(stdout, "   Number of nodes explored: %d \n", static_cast<int>(nodesExplored));
  fprintf(stdout, "\n");
  fprintf(stdout, "   Problem: \n");
  for (long long i = 0; i < numberOfItems; ++i) {
    const double gain = static_cast<double>(profits[i]) / static_cast<double>(weights[i]);
    fprintf(stdout, "      %-3d: p: %-4d \t w: %-4d \t gain: %f\n", static_cast<int>(i),
            static_cast<int>(profits[i]), static_cast<int>(weights[i]), gain);
  }
  fprintf(stdout, "\n");
  fprintf(stdout, "   Included items: \n");
  fprintf(stdout, "      ");
  for (long long item : *bestItems) {
    accumulatedProfit += profits[item];
    accumulatedWeight += weights[item];
    fprintf(stdout, "%d | ", static_cast<int>(item));
  }
  fprintf(stdout, "\n");
  fprintf(stdout, "\n");
  fprintf(stdout, "   Accumulated profit: %d \n", static_cast<int>(accumulatedProfit));
  fprintf(stdout, "   Accumulated weight: %d \n", static_cast<int>(accumulatedWeight));
}
