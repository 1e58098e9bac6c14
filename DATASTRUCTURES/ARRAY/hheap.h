// hheap.h - HHeap<T,K>: an addressable binary min-heap over stable node slots.
// An entry keeps its node number while it moves in the heap order; a removed
// entry stays readable in its slot until a later insertion reuses the slot.
// Freed slots are reused most recently freed first. Deletion is bottom-up.
#ifndef TWINSIEVE_DATASTRUCTURES_ARRAY_HHEAP_H
#define TWINSIEVE_DATASTRUCTURES_ARRAY_HHEAP_H

#include "DATASTRUCTURES/ARRAY/array.h"

template <class T, class K>
class HHeapNode {
 public:
  T item;    // copy of the inserted datum
  K key;     // priority; smallest at the root
  long pos;  // heap position while in use; next free slot (or -1) while free

  HHeapNode() : pos(-1) {}
};

template <class T, class K>
class HHeap {
 public:
  long length;                   // entries in the heap
  Array<long> heap;              // heap[p]: node number at position p < length
  Array<HHeapNode<T, K>> nodes;  // node slots by node number
  long freeList;                 // most recently freed slot, -1 when none

  // The capacity is only a first allocation; both arrays grow on demand.
  // Copies (compiler-generated) are deep because Array copies are.
  explicit HHeap(long capacity) : length(0), heap(capacity, 0), nodes(capacity, 0), freeList(-1) {}

  // Without sift-up the entry is only appended and the heap order is left to
  // the caller.
  long ins(const T& item, K key, unsigned char siftUp) {
    long node;
    if (freeList >= 0) {
      node = freeList;
      freeList = nodes[node].pos;
    } else {
      node = length;
    }
    HHeapNode<T, K>& slot = nodes[node];
    slot.item = item;
    slot.key = key;
    if (siftUp) {
      const long p = length;
      length += 1;
      up(p, node, 0);
    } else {
      heap[length] = node;
      nodes[node].pos = length;
      length += 1;
    }
    return node;
  }

  // Returns the removed root's node number (its slot still shows item and
  // key), or -1 on an empty heap, which is left untouched.
  long del() {
    if (length == 0) return -1;
    const long top = heap[0];
    nodes[top].pos = freeList;
    freeList = top;
    length -= 1;
    if (length == 0) return top;
    const long last = heap[length];
    down_botup(0, last);
    return top;
  }

  // An entry never rises above a parent with an equal key, so equal keys
  // leave in insertion order along a root path.
  void up(long pos, long node, long stop) {
    const K key = nodes[node].key;
    while (pos > stop) {
      const long parent = (pos - 1) / 2;
      const long above = heap[parent];
      if (nodes[above].key <= key) break;
      nodes[above].pos = pos;
      heap[pos] = above;
      pos = parent;
    }
    heap[pos] = node;
    nodes[node].pos = pos;
  }

  // Bottom-up: walk the hole down along the smaller children to a leaf (one
  // comparison per level), then let node rise from there, but not above pos.
  void down_botup(long pos, long node) {
    long hole = pos;
    long child = 2 * pos + 1;
    while (child < length) {
      child = minimum(child);
      const long moved = heap[child];
      nodes[moved].pos = hole;
      heap[hole] = moved;
      hole = child;
      child = 2 * hole + 1;
    }
    up(hole, node, pos);
  }

  // child is a left child; equal keys choose the right sibling.
  long minimum(long child) {
    if (child == length - 1) return child;
    const K left = nodes[heap[child]].key;
    const K right = nodes[heap[child + 1]].key;
    return left < right ? child : child + 1;
  }
};

#endif  // TWINSIEVE_DATASTRUCTURES_ARRAY_HHEAP_H
