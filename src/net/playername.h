// The local player's name as the network set-up chose it: shown by the
// chat box in its prompt and put in front of every chat message. Empty
// until set. Main thread only.
#pragma once

inline constexpr int NET_PLAYERNAME_CHARS = 16;  // with the terminator

// The name (never null; "" when not set).
const char* NetLocalPlayerName();
// Keeps at most 15 characters of name (null clears it).
void NetSetLocalPlayerName(const char* name);
