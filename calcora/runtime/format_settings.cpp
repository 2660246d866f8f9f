/*
 * Builds the settings on first use; a reset keeps references valid.
 */
#include "calcora/runtime/format_settings.h"

namespace calcora {

FormatSettings& Settings() {
  static FormatSettings settings;
  return settings;
}

void ResetSettings() { Settings() = FormatSettings{}; }

}  // namespace calcora
