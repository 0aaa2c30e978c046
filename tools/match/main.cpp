// zebor-match: plays one match headless and prints its result.
#include <cstdio>

int main() {
  std::puts("zebor-match: matches cannot be played yet.");
  return 0;
}
