// array.h - Array<T>: an array that owns its storage, addresses its elements
// from a chosen lowest index (offset), and grows by doubling when an index
// beyond its end is used. Copies are deep: a copy never shares storage.
#ifndef TWINSIEVE_DATASTRUCTURES_ARRAY_ARRAY_H
#define TWINSIEVE_DATASTRUCTURES_ARRAY_ARRAY_H

#include <cstddef>
#include <cstdint>
#include <new>

#include "utilbox/utilbox.h"

template <class T>
class Array {
 public:
  T* data;      // size elements
  long size;    // elements allocated
  long offset;  // lowest valid index: index i lives at data[i - offset]

  Array(long size_, long offset_)
      : data(allocate(size_, 19, "Insufficient memory!")), size(size_), offset(offset_) {}

  Array(const Array& other)
      : data(allocate(other.size, 19, "Insufficient memory!")),
        size(other.size),
        offset(other.offset) {
    for (long k = 0; k < size; ++k) data[k] = other.data[k];
  }

  // Storage of the same size is reused; otherwise the old storage is released
  // only after the new one is obtained, so self-assignment is harmless.
  Array& operator=(const Array& other) {
    if (this == &other) return *this;
    if (size != other.size) {
      T* fresh = allocate(other.size, 19, "Insufficient memory!");
      delete[] data;
      data = fresh;
      size = other.size;
    }
    for (long k = 0; k < size; ++k) data[k] = other.data[k];
    offset = other.offset;
    return *this;
  }

  ~Array() { delete[] data; }

  // No check below offset: callers never go there.
  T& operator[](long i) {
    const long j = i - offset;
    if (j >= size) grow(j);
    return data[j];
  }

 private:
  // new[] default-constructs, so node elements start with their empty mark.
  // A count that cannot be represented in bytes counts as a failed allocation.
  static T* allocate(long count, int line, const char* message) {
    T* fresh = nullptr;
    if (count >= 0 && static_cast<std::uintmax_t>(count) <= PTRDIFF_MAX / sizeof(T))
      fresh = new (std::nothrow) T[static_cast<std::size_t>(count)];
    if (fresh == nullptr) error("DATASTRUCTURES/ARRAY/array", line, message, 999);
    return fresh;
  }

  // Doubling from 0 would never get anywhere, so an empty array grows to at
  // least one element. Doubling stops before it would overflow; such a size
  // could not be allocated anyway.
  void grow(long j) {
    const long limit = PTRDIFF_MAX / static_cast<long>(sizeof(T));
    long newSize = size > 0 ? 2 * size : 1;
    while (j >= newSize && newSize <= limit / 2) newSize *= 2;
    if (j >= newSize) newSize = -1;  // beyond any allocation: reported below
    T* fresh = allocate(newSize, 39, "Insufficient Memory!");
    for (long k = 0; k < size; ++k) fresh[k] = data[k];
    delete[] data;
    data = fresh;
    size = newSize;
  }
};

#endif  // TWINSIEVE_DATASTRUCTURES_ARRAY_ARRAY_H
