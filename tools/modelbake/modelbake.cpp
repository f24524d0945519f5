// Bakes every .glb under a folder: reads it as the game does and writes its loaded arrays
// beside it as NAME.glb.baked (model_bake.h), which the game then reads in place of the file.
//   modelbake MODELS_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/bounded_file.h"
#include "engine/model/gltf_loader.h"
#include "engine/model/model_bake.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::fprintf(stderr, "usage: modelbake MODELS_DIR\n");
    return 2;
  }
  int baked = 0;
  try {
    for (const auto& e : fs::recursive_directory_iterator(argv[1])) {
      if (!e.is_regular_file() || e.path().extension() != ".glb") continue;
      const std::string file = e.path().string();
      std::string bytes, error;
      if (!tz::readBoundedFile(file, tz::kMaxModelBytes, bytes, error, "model")) throw tz::ModelError(error);
      const std::string out =
          tz::bakeModel(tz::loadGltfBytes(bytes, true, file, e.path().parent_path()), bytes);
      // Written aside and renamed, so a stopped build never leaves half a file to be tried.
      const std::string tmp = tz::bakedModelPath(file) + ".tmp";
      std::ofstream(tmp, std::ios::binary).write(out.data(), std::streamsize(out.size()));
      fs::rename(tmp, tz::bakedModelPath(file));
      ++baked;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "modelbake: %s\n", e.what());
    return 1;
  }
  std::printf("modelbake: %d models\n", baked);
  return 0;
}
