#pragma once
// A temporary folder of files (an asset root, say), removed again at the end of the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

namespace tz::test {

struct TempAssets {
  std::filesystem::path root = std::filesystem::temp_directory_path() /
                               ("tz-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  explicit TempAssets(std::initializer_list<std::pair<const char*, std::string>> files) {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    for (auto& [rel, text] : files) {
      std::filesystem::create_directories((root / rel).parent_path());
      std::ofstream(root / rel) << text;
    }
  }
  ~TempAssets() { std::filesystem::remove_all(root); }
};

}  // namespace tz::test
