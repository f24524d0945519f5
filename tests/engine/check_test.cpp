// Contract breaks a caller survives: a warning naming the place, and no effect.
#include "engine/check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_world.h"

namespace tz {
namespace {

struct CapturedWarnings {
  std::vector<std::string> lines;
  ScopedContractLog scope{[this](const std::string& l) { lines.push_back(l); }};
};

int built = 0;
std::string costlyMessage() {
  ++built;
  return "n must be positive";
}

int half(int n) {
  TZ_CHECK_OR_RETURN(n > 0, costlyMessage(), -1);
  return n / 2;
}

void store(int n, int& out) {
  TZ_CHECK_OR_RETURN(n > 0, "store: n must be positive");
  out = n;
}

TEST(EngineCheck, LogsTheBreakAndReturnsWithoutEffect) {
  CapturedWarnings w;
  built = 0;
  EXPECT_EQ(half(8), 4);
  EXPECT_EQ(built, 0);  // the message is built only on a break
  EXPECT_TRUE(w.lines.empty());

  EXPECT_EQ(half(0), -1);
  int out = 7;
  store(-3, out);
  EXPECT_EQ(out, 7);
  ASSERT_EQ(w.lines.size(), 2u);
  EXPECT_NE(w.lines[0].find("check_test.cpp:"), std::string::npos) << w.lines[0];
  EXPECT_NE(w.lines[0].find("n must be positive (n > 0)"), std::string::npos) << w.lines[0];
  EXPECT_NE(w.lines[1].find("store: n must be positive"), std::string::npos) << w.lines[1];
}

TEST(EngineCheck, ScopesPutTheOuterSinkBack) {
  CapturedWarnings outer;
  {
    CapturedWarnings inner;
    half(0);
    EXPECT_EQ(inner.lines.size(), 1u);
  }
  half(0);
  EXPECT_EQ(outer.lines.size(), 1u);
}

TEST(EngineCheck, ParentingThatWouldMakeACycleIsRefused) {
  CapturedWarnings w;
  test::TestWorld tw;
  auto* a = tw.w().createObject("a");
  auto* b = tw.w().createObject("b", a);
  auto* c = tw.w().createObject("c", b);
  for (GameObject* p : {c, b, a}) {
    a->setParent(p, true);
    EXPECT_EQ(a->parent(), nullptr);
  }
  EXPECT_EQ(c->parent(), b);
  EXPECT_EQ(b->parent(), a);
  ASSERT_EQ(w.lines.size(), 3u);
  EXPECT_NE(w.lines[0].find("\"c\" is \"a\" or below it"), std::string::npos) << w.lines[0];
  // A legal move still works afterwards.
  c->setParent(a, true);
  EXPECT_EQ(c->parent(), a);
  EXPECT_EQ(w.lines.size(), 3u);
}

}  // namespace
}  // namespace tz
