// Linked only into test builds: operator new fails at the allocation that
// VELDRO_FAIL_ALLOCATION names (counted from 1), or that FailAllocationAfter
// sets, and the number of allocations made is written at exit to the file
// that VELDRO_COUNT_ALLOCATIONS names. The program itself reads neither.
#include "FailingNew.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

long allocationCount = 0;
long failAt = -1;

void WriteCount() {
  if (const char* path = std::getenv("VELDRO_COUNT_ALLOCATIONS")) {
    if (std::FILE* out = std::fopen(path, "w")) {
      std::fprintf(out, "%ld\n", allocationCount);
      std::fclose(out);
    }
  }
}

const bool installed = [] {
  if (const char* value = std::getenv("VELDRO_FAIL_ALLOCATION"))
    failAt = std::strtol(value, nullptr, 10);
  std::atexit(WriteCount);
  return true;
}();

void* Allocate(std::size_t size) noexcept {
  if (++allocationCount == failAt) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void FailAllocationAfter(long allocations) {
  failAt = allocations < 0 ? -1 : allocationCount + allocations + 1;
}

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
