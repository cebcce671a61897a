// The floor of the start-up and memory figures: a trivial C++ program, linked as the door is
// against the C++ library, that writes one byte through it and waits for its input to end.
#include <iostream>

int main() {
  std::cout << 'x' << std::flush;
  char byte = 0;
  while (std::cin.get(byte)) {
  }
  return 0;
}
