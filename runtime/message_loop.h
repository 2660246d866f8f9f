// The message-loop turn: a long computation calls ProcessMessages() so that the
// application can dispatch pending window messages. The application sets the hook;
// by default it does nothing.
#pragma once

namespace calcora {

using MessageLoopHook = void (*)();

void SetMessageLoopHook(MessageLoopHook hook);  // nullptr restores "do nothing"
MessageLoopHook GetMessageLoopHook();
void ProcessMessages();

}  // namespace calcora
