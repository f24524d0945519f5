// Data files are refused before parsing when they could exhaust memory or the stack.
#include "engine/data_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace tz {
namespace {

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

}  // namespace
}  // namespace tz
