// Shared support for the Qt tests (tests/qt_main.cpp).
#pragma once

#include <string>
#include <vector>

namespace calcora::testing {
// Messages the application object would have shown in a message box, oldest first.
std::vector<std::string>& ShownErrors();
}  // namespace calcora::testing
