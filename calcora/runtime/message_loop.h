// The message-loop turn: a long computation calls ProcessMessages() so that the
// application can dispatch pending window messages. The application sets the hook;
// by default it does nothing.
#pragma once

#include "calcora/runtime/export.h"

namespace calcora {

using MessageLoopHook = void (*)();

// nullptr restores "do nothing".
CALCORA_RUNTIME_EXPORT void SetMessageLoopHook(MessageLoopHook hook);
CALCORA_RUNTIME_EXPORT MessageLoopHook GetMessageLoopHook();  // nullptr when none is set
// Runs the hook once, if one is set.
CALCORA_RUNTIME_EXPORT void ProcessMessages();

}  // namespace calcora
