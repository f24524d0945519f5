#include "state/keys.h"

#include <gtest/gtest.h>

#include <concepts>

#include "engine/prefs.h"

namespace tz {
namespace {

// A read of the wrong kind must not compile: these concepts hold exactly when the call
// is well-formed.
template <class P, class K>
concept ReadsInt = requires(const P& p, K k) {
  p.getInt(k);
};
template <class P, class K, class T>
concept GetsAs = requires(const P& p, K k) {
  { p.get(k) } -> std::same_as<T>;
};

static_assert(GetsAs<Prefs, decltype(keys::kCurHealth), float>);
static_assert(GetsAs<Prefs, decltype(keys::kLevels0), int32_t>);
static_assert(GetsAs<Prefs, decltype(keys::kSaveName), const std::string&>);
static_assert(!ReadsInt<Prefs, decltype(keys::kCurHealth)>, "a typed key is not a text key");
static_assert(!GetsAs<Prefs, decltype(keys::kCurHealth), int32_t>);

TEST(Keys, TypedAccessUsesTheStoredTextsAndEnemySlotNames) {
  Prefs p;
  p.set(keys::kCurHealth, 42);
  p.set(keys::kCurHealthEnemy.at(0), 1);
  p.set(keys::kCurHealthEnemy.at(10), 2);
  p.set(keys::kSaveName, "Bo");
  EXPECT_FLOAT_EQ(p.getFloat("curHealth"), 42);
  EXPECT_FLOAT_EQ(p.getFloat("curHealthenemy"), 1);
  EXPECT_FLOAT_EQ(p.getFloat("curHealthenemy10"), 2);
  EXPECT_EQ(p.getString("savename"), "Bo");
  EXPECT_EQ(keys::kCurHealthEnemy.at(15).name, "curHealthenemy15");
  EXPECT_EQ(keys::kCurHealthEnemy.at(16).name, "curHealthenemy");  // out of range reads slot 0
}

}  // namespace
}  // namespace tz
