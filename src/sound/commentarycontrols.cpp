// The commentary manager's reset of the commentary log and the shootout's
// mute (sound/commentary.h), recorded in the commentary log.
#include <string>

#include "sound/commentary.h"
#include "sound/commentary_testseam.h"

void CDMResetState() { commentarycalls().clear(); }
void AUDMuteCommentary(int muted) { commentarycalls().push_back("AUDMuteCommentary " + std::to_string(muted)); }
