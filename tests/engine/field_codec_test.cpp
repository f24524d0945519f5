// Field values are range-checked for the type they land in.
#include "engine/field_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>

namespace tz {
namespace {

// Runs a table of JSON values through FieldCodec's check() for int, a byte-sized enum and float,
// then again as array and vector elements. An empty result means the value fits; otherwise the
// text says why not.
enum class Small : std::uint8_t { A, B };

TEST(EngineFieldCodec, IntegersAndNumbersFitTheirTypeOrFail) {
  using nlohmann::json;
  struct Case {
    const char* value;
    // The enum accepts its underlying type's range, 0 to 255, not just A and B. 4294967297 is 2^32
    // + 1 and would turn into 1 if cut to 32 bits. asFloat is about range, not precision: 3.5e38
    // fits a double but exceeds the largest float, about 3.4e38.
    bool asInt, asSmallEnum, asFloat;
  } cases[] = {
      {"0", true, true, true},
      {"2147483647", true, false, true},
      {"-2147483648", true, false, true},
      {"2147483648", false, false, true},
      {"-2147483649", false, false, true},
      {"4294967297", false, false, true},
      {"18446744073709551615", false, false, true},
      {"255", true, true, true},
      {"256", true, false, true},
      {"-1", true, false, true},
      {"1.5", false, false, true},
      {"3.5e38", false, false, false},
      {"-1e300", false, false, false},
      {"\"7\"", false, false, false},
  };
  // check() needs a resolver even for plain numbers. These stubs answer "x", a non-empty error, so
  // a number wrongly treated as a reference would be reported as a failure.
  struct NoRefs : RefResolver {
    std::string checkObject(const std::string&) override { return "x"; }
    std::string checkComponent(const std::string&, const ComponentTest&) override { return "x"; }
    std::string checkClip(const std::string&) override { return "x"; }
    std::string checkTexture(const std::string&) override { return "x"; }
    std::string checkMaterial(const std::string&) override { return "x"; }
    std::string checkBinding(const json&) override { return "x"; }
    GameObject* object(const std::string&) override { return nullptr; }
    Component* component(const std::string&, const ComponentTest&) override { return nullptr; }
    const AudioClip* clip(const std::string&) override { return nullptr; }
    const Texture* texture(const std::string&) override { return nullptr; }
    Material* material(const std::string&) override { return nullptr; }
    Binding binding(const json&) override { return {}; }
  } r;
  for (auto& c : cases) {
    json j = json::parse(c.value);
    EXPECT_EQ(FieldCodec<int>::check(j, r).empty(), c.asInt) << c.value;
    EXPECT_EQ(FieldCodec<Small>::check(j, r).empty(), c.asSmallEnum) << c.value;
    EXPECT_EQ(FieldCodec<float>::check(j, r).empty(), c.asFloat) << c.value;
    // Inside arrays and vectors the same rule holds, naming the element.
    EXPECT_EQ(FieldCodec<std::vector<int>>::check(json::array({1, j}), r).empty(), c.asInt) << c.value;
    EXPECT_EQ(FieldCodec<vec3>::check(json::array({0, 0, j}), r).empty(), c.asFloat) << c.value;
  }
  // Elements count from 0, so the second one is reported as element 1.
  EXPECT_EQ(FieldCodec<std::vector<int>>::check(json::parse("[1, 2147483648]"), r),
            "element 1: 2147483648 is outside -2147483648..2147483647");
}

}  // namespace
}  // namespace tz
