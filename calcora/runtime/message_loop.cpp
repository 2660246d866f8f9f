/*
 * Keeps one program-wide hook that ProcessMessages calls synchronously, or skips while it is null.
 */
#include "calcora/runtime/message_loop.h"

namespace calcora {

namespace {
MessageLoopHook g_hook = nullptr;
}

void SetMessageLoopHook(MessageLoopHook hook) { g_hook = hook; }
MessageLoopHook GetMessageLoopHook() { return g_hook; }
void ProcessMessages() {
  if (g_hook) g_hook();
}

}  // namespace calcora
