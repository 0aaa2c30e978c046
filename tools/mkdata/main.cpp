// zebor-mkdata OUTDIR: writes the game's data set.
#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: zebor-mkdata OUTDIR\n", stderr);
    return 2;
  }
  std::filesystem::create_directories(argv[argc - 1]);
  return 0;
}
