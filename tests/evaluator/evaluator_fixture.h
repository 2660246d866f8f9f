// A TFigura with a name table for its OnGetVariable and a record of every event,
// settings and the message-loop hook reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calcora/evaluator/evaluator.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/message_loop.h"

namespace calcora::testing {

class EvaluatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    SetMessageLoopHook(nullptr);
    fig.OnGetVariable = [this](const std::string& name, Real& value, bool& accept) {
      asked.push_back(name);
      acceptFalseOnEntry = acceptFalseOnEntry && !accept;
      const auto it = names.find(name);
      if (it == names.end()) return;
      value = Real(it->second);
      accept = true;
    };
    fig.OnError = [this](std::int16_t number, const std::string& text) {
      errors.emplace_back(number, text);
      errorStateSetFirst = errorStateSetFirst && fig.ErrorNumber == number && fig.ErrorText == text;
    };
  }
  void TearDown() override {
    ResetSettings();
    SetMessageLoopHook(nullptr);
  }

  // Expression := text, Evaluate, the Value.
  double Eval(std::string_view text) {
    fig.Expression = std::string(text);
    fig.Evaluate();
    return static_cast<double>(fig.Value);
  }

  TFigura fig;
  std::map<std::string, long double, std::less<>> names{{"a1", -5}, {"b1", 4}};
  std::vector<std::string> asked;
  std::vector<std::pair<int, std::string>> errors;
  bool acceptFalseOnEntry = true;   // Accpt was false whenever the handler was entered
  bool errorStateSetFirst = true;   // ErrorNumber/ErrorText held the error when OnError ran
};

}  // namespace calcora::testing
