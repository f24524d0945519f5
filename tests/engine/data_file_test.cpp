// Data files are refused before parsing when they could exhaust memory or the stack.
#include "engine/data_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace tz {
namespace {

// Feeds oversized, too deep, unreadable and malformed input to the data file reader and checks the
// messages. errorOf() turns a SceneError into its text and success into "(accepted)"; other
// exceptions pass through and fail the test.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const SceneError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(EngineDataFile, LimitsAndUnreadableFilesNameTheFile) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("tz-datafile-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "big.json") << std::string(kMaxDataFileBytes + 1, ' ');
  ASSERT_EQ(mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  std::ofstream(dir / "deep.json") << "{\"a\":\n" << std::string(100000, '[');
  // Brackets inside texts do not count.
  std::ofstream(dir / "fine.json") << R"({"a": "[[[[\"[[[[", "b": [[1]]})";
  struct Case {
    fs::path file;
    std::string mustMention;
  } cases[] = {
      {dir / "big.json", "big.json: the file is larger than 8 MiB"},
      {dir / "deep.json", "deep.json:2: nests deeper than 256 levels"},
      {dir / "missing.json", "missing.json: cannot read the file"},
      {dir, dir.string() + ": is a folder, not a file"},
      // Refused before any read: a device never ends, a pipe without a writer blocks.
      {"/dev/zero", "/dev/zero: not a regular file"},
      {dir / "pipe.json", "pipe.json: not a regular file"},
  };
  for (auto& c : cases) {
    std::string msg = errorOf([&] { readDataFile(c.file); });
    EXPECT_NE(msg.find(c.mustMention), std::string::npos) << msg;
  }
  EXPECT_EQ(readDataFile(dir / "fine.json")["b"][0][0], 1);
  EXPECT_NE(errorOf([] { parseDataText("{\"a\": [1,}", "t.json"); }).find("t.json: malformed JSON"),
            std::string::npos);
  std::string depthCap(kMaxJsonDepth, '[');
  EXPECT_NO_THROW(parseDataText(depthCap + std::string(kMaxJsonDepth, ']'), "t.json"));
  EXPECT_THROW(parseDataText("[" + depthCap + std::string(kMaxJsonDepth + 1, ']'), "t.json"), SceneError);
  fs::remove_all(dir);
}

// The reader gives the tree the general JSON parser gives, number kinds included (the
// checks ask for integers, unsigned or not), also where it hands over to that parser.
TEST(EngineDataFile, ReadsTheSameTreeAsTheJsonLibrary) {
  for (const char* text : {
           R"({"b": [1, -2, 0, 3.5, -0.0, 1e3, 2.5e-7, 18446744073709551615, -9223372036854775808],
               "a": {"z": null, "y": true, "x": false, "": "", "e": [], "o": {}}})",
           R"(["\u00e9\u4e2d\ud83d\ude00", "tab\tquote\"slash\/", "long text beyond the small-string room"])",
           // Past 64 bits simdjson refuses and the library reads a float: the same result.
           R"({"big": 123456789012345678901234567890})",
           "42",
       }) {
    SCOPED_TRACE(text);
    const nlohmann::json ours = parseDataText(text, "t.json"), theirs = nlohmann::json::parse(text);
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(ours.dump(), theirs.dump());
    // Equal values of another kind compare equal: compare the kinds one by one.
    std::function<void(const nlohmann::json&, const nlohmann::json&)> sameKinds = [&](auto& a, auto& b) {
      ASSERT_EQ(a.type(), b.type()) << a.dump();
      if (a.is_structured())
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) sameKinds(*i, *j);
    };
    sameKinds(ours, theirs);
  }
}

// A merge once left a key twice in one object; a JSON reader keeps the last one silently.
TEST(EngineDataFile, AKeyGivenTwiceInOneObjectIsAnErrorNamingFilePlaceAndKey) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"objects": [], "objects": []})", R"(t.json: key "objects" given twice in one object)"},
      {R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"class": "C", "x": 1, "y": 2, "x": 3}]}]})",
       R"(t.json: objects[1].components[0]: key "x" given twice in one object)"},
      {R"({"a": {"b": [[0, {"k": 1, "k": 1}]]}})", R"(t.json: a.b[0][1]: key "k" given twice in one object)"},
      // Also where the simdjson reader hands over to the library's (an integer past 64 bits).
      {R"({"n": 123456789012345678901234567890, "m": [{"k": 1, "k": 2}]})",
       R"(t.json: m[0]: key "k" given twice in one object)"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf([&] { parseDataText(c.text, "t.json"); }), c.error);
  // The same key in two objects is no repeat.
  EXPECT_NO_THROW(parseDataText(R"([{"k": 1}, {"k": 2, "o": {"k": 3}}])", "t.json"));
}

}  // namespace
}  // namespace tz
