// The graphics tests' recording back end, built into the arena tests too:
// the scene's back-end start and the frame drawing are checked against it.
#include "graphics/recording_backend.cpp"
