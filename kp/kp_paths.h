// kp_paths.h - the knobs that choose between the core's exact paths (the
// one filter's scan or trees; a changed leaf's maxima carried to the root or
// stopped; when Twinsieve's reduced mode takes over). Internal to kp (not
// installed); the tests set them to drive each path through the same requests.
#ifndef TWINSIEVE_KP_KP_PATHS_H
#define TWINSIEVE_KP_KP_PATHS_H

namespace kppaths {

// Subproblems of at most this many positive positions have their one filter
// scan the positions in order (candidates and the refill pointer alike) instead
// of walking the trees, whenever the free sums make the efficiency order exact
// (see kp_filter_one.cpp) and many positions are free: the scan steps over
// fixed positions one by one, where the trees skip whole blocks of them.
// 0 keeps every filter on the trees.
extern long long oneFilterScanLimit;

// Many free: the free weight of the positive positions times this share is
// at least the sum of the positive weights (mostLoad); with 2, half of it is
// free. 0 scans whatever is free.
extern long long oneFilterScanShare;

// A short request carries each changed leaf to the root. On trees of at
// most this depth every maximum of the path is recomputed up to the root
// (the stop where one keeps its value is mispredicted as often as not); on
// deeper ones the maxima stop there. At 1000 items (depth 10) the whole path
// ran some 10 % slower in bench_requests; at 100 (depth 7) it made the
// 100x5 multiknapsack benchmark 1.2 times as fast (median of three pairs).
extern long long wholePathDepth;

// ReducedTwinsieve (twinsieve_reduced.h; defined in twinsieve_reduced.cpp):
// a filter call, or an update that fixes more than it releases, builds the
// reduced twin once at most numberOfItems / reduceFreeShare items are free,
// on instances of at least reduceMinimumItems items. 0 as the share never
// reduces.
extern long long reduceMinimumItems;
extern long long reduceFreeShare;

}  // namespace kppaths

#endif  // TWINSIEVE_KP_KP_PATHS_H
