// Stand-ins for the AI services the goalie reads (ai/goalieservices.h).
#include "ai/goalieservices.h"

int32_t AIDeflectionPlayState() { return 0; }
