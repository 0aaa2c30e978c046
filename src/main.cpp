// ZEBOR: the game's entry point. No command-line option is read; the
// arguments reach the shell's main function, which ignores them.
#include "shell/gamemain.h"

int main(int argc, char** argv) { return GameMain(argc, argv); }
