// Where Qt calls into our code (an event handler, a slot, a timer), errors stop.
#pragma once

#include <exception>
#include <utility>

#include "calcora/ui/export.h"

namespace calcora {

// Shows an error that reached a place where Qt called us through the application
// object's handler (TApplication::HandleException: a message box); without our
// application object it goes to stderr.
CALCORA_UI_EXPORT void HandleEscapedError(std::exception_ptr error) noexcept;

// Runs `work` as the outermost frame of our own code under one of Qt's: an error it
// raises is shown by the application's handler here and never unwinds through Qt's
// frames, which are not made for it. Returns false when `work` raised an error.
template <typename Work>
bool Guard(Work&& work) noexcept {
  try {
    std::forward<Work>(work)();
    return true;
  } catch (...) {
    HandleEscapedError(std::current_exception());
    return false;
  }
}

}  // namespace calcora
