// Errors raised by the windowing layer; shown by the application's handler.
#pragma once

#include "calcora/runtime/errors.h"
#include "calcora/ui/export.h"

namespace calcora {

// A file that is not a readable image:
// "Cannot load '%s': not a readable image (<the image reader's reason>)".
class CALCORA_UI_EXPORT EInvalidGraphic : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

// Component naming: "A component named %s already exists",
// "'%s' is not a valid component name".
class CALCORA_UI_EXPORT EComponentError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

}  // namespace calcora
