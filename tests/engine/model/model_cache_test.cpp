// The model cache: one read per file for every thread that asks, and a failed file read
// again on the next ask.
#include "engine/model/model_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "engine/model/gltf_loader.h"
#include "support/temp_assets.h"

namespace tz {
namespace {

namespace fs = std::filesystem;

TEST(ModelCacheThreads, AsksFromManyThreadsShareOneModel) {
  test::TempAssets assets({});
  const std::vector<std::string> names{"crate", "barrel", "rifle"};
  for (auto& n : names)
    fs::copy_file(fs::path(TZ_BUILD_ASSETS) / "models" / (n + ".glb"), assets.root / (n + ".glb"));
  auto file = [&](size_t i) { return (assets.root / (names[i % names.size()] + ".glb")).string(); };
  // Background reads and reads on the asking thread, mixed, all for the same few files.
  std::vector<ModelFuture> early;
  for (size_t i = 0; i < names.size(); ++i) early.push_back(prefetchModel(file(i)));
  std::vector<std::shared_ptr<const Model>> got(12);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] { got[i] = i % 2 ? cachedModel(file(i)) : prefetchModel(file(i)).get(); });
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_NE(got[i], nullptr);
    EXPECT_EQ(got[i], early[i % names.size()].get()) << file(i);
    EXPECT_FALSE(got[i]->meshes.empty());
  }
}

TEST(ModelCacheThreads, AFailedFileIsReadAgainOnTheNextAsk) {
  test::TempAssets assets({{"late.glb", "not yet a model"}});
  const std::string file = (assets.root / "late.glb").string();
  auto background = prefetchModel(file);
  EXPECT_THROW(background.get(), ModelError);
  EXPECT_THROW(cachedModel(file), ModelError);
  fs::copy_file(fs::path(TZ_BUILD_ASSETS) / "models/crate.glb", file, fs::copy_options::overwrite_existing);
  auto model = prefetchModel(file).get();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(cachedModel(file), model);
}

}  // namespace
}  // namespace tz
