// Test entry point for tests that need the application object: widgets are created
// on the offscreen platform, so no display is needed. Errors that the application
// would show in a message box are collected in ShownErrors() instead.
#include <gtest/gtest.h>

#include "qt_test_support.h"
#include "calcora/ui/application.h"

namespace calcora::testing {
std::vector<std::string>& ShownErrors() {
  static std::vector<std::string> errors;
  return errors;
}
}  // namespace calcora::testing

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  calcora::TApplication app(argc, argv);
  app.ShowException = [](const std::string& message) {
    calcora::testing::ShownErrors().push_back(message);
  };
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
