// Memory exhaustion is not survivable here: say how much was asked for, then end at once.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Formats into a stack buffer and writes with write(2) instead of stdio, so reporting needs no
// heap; longer text is truncated to 63 characters.
[[noreturn]] void allocationFailed(std::size_t size) {
  char line[64];
  int length = std::snprintf(line, sizeof line, "memory allocation of %zu bytes failed\n", size);
  if (length > 0) (void)!::write(STDERR_FILENO, line, static_cast<std::size_t>(length));
  std::abort();
}

}  // namespace

void* operator new(std::size_t size) {
  // A zero-size request asks malloc for one byte, so a non-null pointer is returned; failure
  // aborts and never throws std::bad_alloc.
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  allocationFailed(size);
}

void* operator new[](std::size_t size) { return ::operator new(size); }
// Every form of delete goes to free, pairing with the malloc in operator new.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
