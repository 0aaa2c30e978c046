// ZEBOR: the game's entry point.
#include <cstdio>

int main() {
  std::fputs("zebor: the game cannot start yet; use zebor-match for what exists.\n", stderr);
  return 0;
}
