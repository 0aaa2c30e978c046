// Tests put a recording channel in place of the channel layer's urgent
// send.
#pragma once

#include <cstdint>

using ChatSendFn = int32_t (*)(uint32_t usertype, int32_t channel, const void* data, int32_t length);
// Null restores the channel layer's ZEBCommSendUrgent.
void ChatBoxSetSender(ChatSendFn fn);
