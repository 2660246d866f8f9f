// Evaluate does its text work in fixed buffers: once the component's strings have
// their capacity, evaluating fresh text allocates nothing (errors excepted: their text
// is a new string).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "evaluator_fixture.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace calcora::testing {
namespace {

TEST_F(EvaluatorTest, EvaluatingFreshTextAllocatesNothing) {
  for (int i = 1; i <= 10; ++i) names["a" + std::to_string(i)] = i;
  const std::string mix[] = {"2+3*4",     "(1+2)^2",   "-3+4",  "a1*2+b1/3", "(a1+b1)/2",
                             "a1>b1",     "1/3",       "3!+2",  "7%3",       "2^-2",
                             "((1+2)*(3+4))/(5-6)", "a1+a2+a3+a4+a5+a6+a7+a8+a9+a10",
                             "1/100000*2", "2(3)", "1,000+1"};
  fig.OnGetVariable = [this](const std::string& name, Real& value, bool& accept) {
    const auto it = names.find(name);  // a lookup that allocates nothing
    if (it == names.end()) return;
    value = Real(it->second);
    accept = true;
  };
  fig.Expression.reserve(64);
  for (const std::string& text : mix) {
    fig.Expression = text;  // within the reserved capacity
    const long before = allocations;
    fig.Evaluate();
    EXPECT_EQ(allocations - before, 0) << text;
    EXPECT_FALSE(fig.ErrorFlag) << text;
  }
}

}  // namespace
}  // namespace calcora::testing
