// glTF loading: a small skinned, animated sample written by the library's own writer
// (standing in for an outside tool), as .gltf and .glb; and files that must be refused.
#include "engine/model/gltf_loader.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/model/pose.h"

namespace tz {
namespace {

namespace fs = std::filesystem;

// Appends raw floats (or other PODs) to buffer 0 and adds a view and an accessor.
template <class T>
int addAccessor(tinygltf::Model& g, const std::vector<T>& data, int componentType, int type, size_t count) {
  // Buffer 0 must exist before the first call. The padding below starts every view on a multiple
  // of four, which suits both the floats and the 16-bit integers used here.
  auto& buf = g.buffers[0].data;
  while (buf.size() % 4) buf.push_back(0);
  tinygltf::BufferView v;
  v.buffer = 0;
  // The offset is read after the padding and before the buffer grows: the sample's positions fill
  // bytes 0 to 47, so its joints start at 48.
  v.byteOffset = buf.size();
  v.byteLength = data.size() * sizeof(T);
  buf.resize(buf.size() + v.byteLength);
  std::memcpy(buf.data() + v.byteOffset, data.data(), v.byteLength);
  g.bufferViews.push_back(v);
  tinygltf::Accessor a;
  a.bufferView = int(g.bufferViews.size()) - 1;
  a.componentType = componentType;
  a.type = type;
  // The count is in elements, not in values of T, and nothing here checks the two against each
  // other: twelve floats read as VEC3 make 4.
  a.count = count;
  g.accessors.push_back(a);
  return int(g.accessors.size()) - 1;
}

// Two joints ("Hips" at the origin, "LeftFoot" one unit up), a quad whose top two
// vertices follow the foot, and a clip "walk": the foot turns 90° about z over 1 s
// (linear) and the hips jump to x = 2 at 0.5 s (step).
tinygltf::Model sample() {
  tinygltf::Model g;
  g.asset.version = "2.0";
  g.asset.generator = "tests";
  g.buffers.resize(1);
  const int F = TINYGLTF_COMPONENT_TYPE_FLOAT;
  int pos = addAccessor<float>(g, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, F, TINYGLTF_TYPE_VEC3, 4);
  // glTF requires the bounds on a POSITION accessor, and below on the time inputs of animations.
  g.accessors[pos].minValues = {0, 0, 0};
  g.accessors[pos].maxValues = {1, 1, 0};
  // Four joint slots per vertex, of which only the first has weight: vertices 0 and 1 follow joint
  // 0, vertices 2 and 3 joint 1.
  int joints = addAccessor<uint16_t>(g, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                     TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4, 4);
  int weights =
      addAccessor<float>(g, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, F, TINYGLTF_TYPE_VEC4, 4);
  int idx = addAccessor<uint16_t>(g, {0, 1, 2, 0, 2, 3}, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                  TINYGLTF_TYPE_SCALAR, 6);
  // Each matrix undoes its joint's rest position. The foot rests at y = 1, so its inverse moves
  // down by 1 and the two cancel at rest.
  glm::mat4 ib0(1), ib1 = glm::translate(glm::mat4(1), {0, -1, 0});
  std::vector<float> ibm(32);
  // A matrix is 16 floats, or 64 bytes, and both glm and glTF store it by columns, so it can be
  // copied as it is; the second starts 16 floats in.
  std::memcpy(ibm.data(), glm::value_ptr(ib0), 64);
  std::memcpy(ibm.data() + 16, glm::value_ptr(ib1), 64);
  int inv = addAccessor<float>(g, ibm, F, TINYGLTF_TYPE_MAT4, 2);

  tinygltf::Material mat;
  mat.name = "olive";
  mat.pbrMetallicRoughness.baseColorFactor = {0.4, 0.5, 0.2, 1};
  mat.pbrMetallicRoughness.metallicFactor = 0;
  mat.pbrMetallicRoughness.roughnessFactor = 0.8;
  g.materials.push_back(mat);

  tinygltf::Primitive prim;
  prim.attributes = {{"POSITION", pos}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}};
  prim.indices = idx;
  prim.material = 0;
  prim.mode = TINYGLTF_MODE_TRIANGLES;
  tinygltf::Mesh mesh;
  mesh.name = "quad";
  mesh.primitives.push_back(prim);
  g.meshes.push_back(mesh);

  tinygltf::Node hips, foot, body;
  hips.name = "Hips";
  hips.children = {1};
  foot.name = "LeftFoot";
  foot.translation = {0, 1, 0};
  body.name = "Body";
  body.mesh = 0;
  body.skin = 0;
  // This order sets the node numbers that the rest relies on: 0 is Hips, 1 LeftFoot, 2 Body. The
  // children, the skin's joints, the animation channels and the tests' expectations all use them.
  g.nodes = {hips, foot, body};
  tinygltf::Skin skin;
  skin.joints = {0, 1};
  skin.inverseBindMatrices = inv;
  g.skins.push_back(skin);
  tinygltf::Scene scene;
  // Only the roots are listed; the foot is reached through Hips.
  scene.nodes = {0, 2};
  g.scenes.push_back(scene);
  g.defaultScene = 0;

  // The sine and cosine of 45°, half the turn: glTF stores quaternions as x, y, z, w, so (0, 0, s,
  // s) is 90° about z.
  const float s = std::sqrt(0.5f);
  tinygltf::Animation walk;
  walk.name = "walk";
  int t2 = addAccessor<float>(g, {0, 1}, F, TINYGLTF_TYPE_SCALAR, 2);
  g.accessors[t2].minValues = {0};
  g.accessors[t2].maxValues = {1};
  int rot = addAccessor<float>(g, {0, 0, 0, 1, 0, 0, s, s}, F, TINYGLTF_TYPE_VEC4, 2);
  int tr = addAccessor<float>(g, {0, 0, 0, 2, 0, 0}, F, TINYGLTF_TYPE_VEC3, 2);
  // The hips have their own key times, which end at 0.5, so the clip's length of 1 s has to come
  // from the foot's longer track.
  int t3 = addAccessor<float>(g, {0, 0.5f}, F, TINYGLTF_TYPE_SCALAR, 2);
  g.accessors[t3].minValues = {0};
  g.accessors[t3].maxValues = {0.5};
  tinygltf::AnimationSampler linear, step;
  linear.input = t2;
  linear.output = rot;
  linear.interpolation = "LINEAR";
  step.input = t3;
  step.output = tr;
  step.interpolation = "STEP";
  walk.samplers = {linear, step};
  tinygltf::AnimationChannel c0, c1;
  c0.sampler = 0;
  c0.target_node = 1;
  c0.target_path = "rotation";
  c1.sampler = 1;
  c1.target_node = 0;
  c1.target_path = "translation";
  walk.channels = {c0, c1};
  g.animations.push_back(walk);
  g.buffers[0].uri = "";
  return g;
}

// Gives each test an empty directory to write models into and removes it afterwards. The process
// id in its name keeps test processes running side by side out of each other's files.
class GltfLoader : public ::testing::Test {
 protected:
  fs::path dir_ = fs::temp_directory_path() / ("tz-gltf-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir_); }
  void TearDown() override { fs::remove_all(dir_); }
  // The spoil function changes the finished sample just before it is written, so a test can break
  // one reference and leave the rest intact. It is a plain function pointer: a lambda passed here
  // cannot capture.
  std::string write(const std::string& name, bool binary, void (*spoil)(tinygltf::Model&) = nullptr) {
    tinygltf::TinyGLTF w;
    tinygltf::Model g = sample();
    if (spoil) spoil(g);
    std::string path = (dir_ / name).string();
    // The two true flags embed images and buffers, so each model is a single file. Text output is
    // pretty-printed, binary output is not.
    EXPECT_TRUE(w.WriteGltfSceneToFile(&g, path, true, true, !binary, binary));
    return path;
  }
};

TEST_F(GltfLoader, SkinnedSampleLoadsAndAnimatesFromGltfAndGlb) {
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "glb" : "gltf");
    Model m = loadGltf(write(binary ? "s.glb" : "s.gltf", binary));
    ASSERT_EQ(m.meshes.size(), 1u);
    const auto& p = m.meshes[0].primitives.at(0);
    EXPECT_EQ(p.positions.size(), 4u);
    EXPECT_EQ(p.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    // Vertex 2 is the first that follows the foot, so a joint index of 1 here shows that the
    // 16-bit joints were read with the right stride.
    EXPECT_EQ(p.joints[2][0], 1);
    EXPECT_FLOAT_EQ(m.materials.at(0).roughness, 0.8f);
    EXPECT_EQ(m.findNode("LeftFoot"), 1);
    EXPECT_EQ(m.nodes[1].parent, 0);
    ASSERT_EQ(m.skins.size(), 1u);
    const ModelClip* walk = m.findClip("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->duration, 1.0f);

    // At rest the palette leaves the bind pose where it is.
    Pose pose = restPose(m);
    std::vector<glm::mat4> nodes, palette;
    nodeMatrices(m, pose, nodes);
    skinPalette(m, 0, nodes, palette);
    // Vertex 2 rests at (1, 1, 0): the inverse bind takes it to (1, 0, 0) and the foot's node
    // brings it back up.
    glm::vec4 top = palette[1] * glm::vec4(1, 1, 0, 1);
    EXPECT_NEAR(top.x, 1, 1e-5);
    EXPECT_NEAR(top.y, 1, 1e-5);

    // Halfway: the foot has turned 45° (linear), the hips jumped (step at 0.5 s).
    sampleClip(*walk, 0.5f, false, pose);
    nodeMatrices(m, pose, nodes);
    skinPalette(m, 0, nodes, palette);
    EXPECT_NEAR(glm::degrees(glm::angle(pose[1].rotation)), 45, 1e-3);
    EXPECT_NEAR(pose[0].translation.x, 2, 1e-6);
    // Just before the key the step track must still hold 0; linear blending would give 1.96. The
    // pose is reused, so this also shows that sampling overwrites the 2 left by the previous call.
    sampleClip(*walk, 0.49f, false, pose);
    EXPECT_NEAR(pose[0].translation.x, 0, 1e-6);
    // Looping wraps time: 1.25 s is 0.25 s in.
    sampleClip(*walk, 1.25f, true, pose);
    EXPECT_NEAR(glm::degrees(glm::angle(pose[1].rotation)), 22.5, 1e-3);
  }
}

// The quad of the sample with a normal map, normals and texture coordinates as given; a
// TANGENT too when tangents is not empty.
void withNormalMap(tinygltf::Model& g, const std::vector<float>& normals, const std::vector<float>& uvs,
                   const std::vector<float>& tangents) {
  const int F = TINYGLTF_COMPONENT_TYPE_FLOAT;
  // This reference stays valid through the calls below, since addAccessor touches only the buffer,
  // the views and the accessors.
  auto& attrs = g.meshes[0].primitives[0].attributes;
  attrs["NORMAL"] = addAccessor<float>(g, normals, F, TINYGLTF_TYPE_VEC3, 4);
  attrs["TEXCOORD_0"] = addAccessor<float>(g, uvs, F, TINYGLTF_TYPE_VEC2, 4);
  if (!tangents.empty()) attrs["TANGENT"] = addAccessor<float>(g, tangents, F, TINYGLTF_TYPE_VEC4, 4);
  tinygltf::Image img;
  img.width = img.height = 2;
  img.component = 4;
  img.bits = 8;
  img.pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  img.image.assign(2 * 2 * 4, 0);
  // One step per RGBA texel. The bytes 128, 128, 255 decode to about (0, 0, 1), a normal pointing
  // straight out; alpha stays 0.
  for (size_t i = 0; i < img.image.size(); i += 4)
    img.image[i] = img.image[i + 1] = 128, img.image[i + 2] = 255;
  img.mimeType = "image/png";
  g.images.push_back(img);
  tinygltf::Texture tex;
  tex.source = 0;
  g.textures.push_back(tex);
  // Texture 0 and image 0 are written as fixed numbers, so this works on a fresh sample that has
  // neither yet.
  g.materials[0].normalTexture.index = 0;
}

TEST_F(GltfLoader, NormalMappedPrimitivesGetUnitTangentsOrthogonalToTheirNormals) {
  const float k = std::sqrt(0.5f);
  const std::vector<float> flat{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  const std::vector<float> uvs{0, 0, 1, 0, 1, 1, 0, 1};  // u along +x, v along +y
  // Empty tangents leave the loader to generate them. w is the sign that makes cross(normal,
  // tangent) * w follow v. Mirrored u gives tangent -x, and cross(+z, -x) is -y while v runs along
  // +y, so w is -1. For the leaning normals, +x less its part along the normal is (0.5, 0, -0.5),
  // which normalises to (k, 0, -k).
  struct Case {
    const char* what;
    std::vector<float> normals, uvs, tangents;
    glm::vec3 tangent;  // expected at every vertex; zero: any direction will do
    float w;
  } cases[] = {
      {"generated from u", flat, uvs, {}, {1, 0, 0}, 1},
      {"mirrored u flips the handedness", flat, {0, 0, -1, 0, -1, 1, 0, 1}, {}, {-1, 0, 0}, -1},
      {"leaning normals", {k, 0, k, k, 0, k, k, 0, k, k, 0, k}, uvs, {}, {k, 0, -k}, 1},
      {"a file's tangent, neither unit nor orthogonal",
       flat,
       uvs,
       {2, 0, 0.5f, -1, 2, 0, 0.5f, -1, 2, 0, 0.5f, -1, 2, 0, 0.5f, -1},
       {1, 0, 0},
       -1},
      {"no texture-space extent", flat, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {}, {0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tinygltf::Model g = sample();
    withNormalMap(g, c.normals, c.uvs, c.tangents);
    tinygltf::TinyGLTF w;
    const std::string path = (dir_ / "normal.glb").string();
    ASSERT_TRUE(w.WriteGltfSceneToFile(&g, path, true, true, false, true));
    Model m = loadGltf(path);
    ASSERT_GE(m.materials.at(0).normalImage, 0);
    const ModelPrimitive& p = m.meshes.at(0).primitives.at(0);
    ASSERT_EQ(p.tangents.size(), p.normals.size());
    for (size_t i = 0; i < p.tangents.size(); ++i) {
      const glm::vec3 t(p.tangents[i]);
      EXPECT_NEAR(glm::length(t), 1, 1e-5) << i;
      EXPECT_NEAR(glm::dot(t, glm::normalize(p.normals[i])), 0, 1e-5) << i;
      EXPECT_EQ(std::fabs(p.tangents[i].w), 1.0f) << i;
      // With all texture coordinates equal, u has no direction, so that case checks only unit
      // length, the right angle and a w of 1 or -1.
      if (c.tangent != glm::vec3(0)) {
        EXPECT_NEAR(glm::distance(t, c.tangent), 0, 1e-5) << i;
        EXPECT_EQ(p.tangents[i].w, c.w) << i;
      }
    }
  }
}

TEST_F(GltfLoader, BadFilesFailWithTheFileAndReason) {
  auto put = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  };
  // An empty reason means that any wording will do. Of the spoilt samples, index 99 lies past the
  // nine accessors, index 0 names the float positions instead of an index list, and the cycle
  // makes Hips a child of its own child.
  struct Case {
    std::string path, reason;
  } cases[] = {
      {(dir_ / "missing.glb").string(), "no such file"},
      {put("garbage.gltf", "{ not json"), ""},
      {put("truncated.glb", "glTF\x02\0\0\0"), ""},
      {write("badaccessor.gltf", false, [](tinygltf::Model& g) { g.meshes[0].primitives[0].indices = 99; }),
       "accessor"},
      {write("pastvertex.glb", true, [](tinygltf::Model& g) { g.meshes[0].primitives[0].indices = 0; }), ""},
      {write("cycle.gltf", false, [](tinygltf::Model& g) { g.nodes[1].children = {0}; }), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      loadGltf(c.path);
      // Reached only when loadGltf returns; an exception other than ModelError is not caught here
      // and fails the test too.
      ADD_FAILURE() << "loaded";
    } catch (const ModelError& e) {
      std::string msg = e.what();
      // Finding the text at position 0 makes this a prefix test; the next line asks for at least
      // one character of reason after it.
      EXPECT_EQ(msg.rfind(c.path + ": ", 0), 0u) << msg;
      EXPECT_GT(msg.size(), c.path.size() + 2) << msg;
      if (!c.reason.empty()) {
        EXPECT_NE(msg.find(c.reason), std::string::npos) << msg;
      }
    }
  }
}

// Inputs that once crashed the reader or made it allocate without bound (tests/data/models):
// every one now ends in a ModelError naming the file and the reason. Under ASan they also prove that nothing
// is read out of bounds.
TEST_F(GltfLoader, KeptHostileFilesEndInACleanError) {
  const fs::path data = fs::path(TZ_TEST_DATA) / "models";
  // A 100,000-deep .gltf overflowed the reader thread's stack inside the JSON parser.
  std::ofstream(dir_ / "deep.gltf") << R"({"asset": {"version": "2.0"}, "extras": )"
                                    << std::string(100000, '[') << std::string(100000, ']') << "}";
  struct Case {
    fs::path file;
    const char* reason;
  } cases[] = {
      // count × 3 wrapped to a tiny vector that was written past
      {data / "count_wraps.gltf", "more than the limit"},
      // byteOffset near 2^64: the end wrapped round and the bounds check passed
      {data / "offset_wraps.gltf", "accessor runs past its buffer view"},
      // a billion elements without a view: 11.7 GB allocated before any check
      {data / "count_huge.gltf", "more than the limit"},
      // an embedded PNG's view 100 kB long in a 36-byte buffer, handed to the decoder
      {data / "image_past_buffer.gltf", "runs past its buffer"},
      // a material's texture naming image 7 of none, indexed when drawn
      {data / "texture_source.gltf", "image 7 does not exist"},
      // a chain of 200 nodes
      {data / "nodes_deep.gltf", "nests deeper than 128"},
      // a binary chunk 4 bytes longer than the file: read past the end
      {data / "bin_chunk_past_end.glb", "binary chunk runs past the end"},
      {dir_ / "deep.gltf", "nests deeper than 64"},
  };
  for (const auto& c : cases) {
    const std::string path = c.file.string();
    SCOPED_TRACE(path);
    try {
      loadGltf(path);
      ADD_FAILURE() << "loaded";
    } catch (const ModelError& e) {
      const std::string msg = e.what();
      EXPECT_EQ(msg.rfind(path + ":", 0), 0u) << msg;
      EXPECT_NE(msg.find(c.reason), std::string::npos) << msg;
    }
  }
  // The start-up check refuses the deep file and the cut .glb before any full read.
  EXPECT_NE(checkGltfContainer((dir_ / "deep.gltf").string()).find("nests deeper"), std::string::npos);
  EXPECT_NE(checkGltfContainer((data / "bin_chunk_past_end.glb").string()).find("binary chunk"),
            std::string::npos);
}

// The quick look of the start-up check: a missing, cut-off or foreign file is refused with
// the file and reason; the rest is loadGltf's to find.
TEST_F(GltfLoader, ContainerCheckRefusesMissingAndMalformedFiles) {
  const std::string glb = write("s.glb", true), gltf = write("s.gltf", false);
  EXPECT_EQ(checkGltfContainer(glb), "");
  EXPECT_EQ(checkGltfContainer(gltf), "");
  // The check does not follow accessors, so it accepts the same bad index that loadGltf refuses in
  // the test above.
  EXPECT_EQ(checkGltfContainer(write("badaccessor.glb", true,
                                     [](tinygltf::Model& g) { g.meshes[0].primitives[0].indices = 99; })),
            "");
  std::ifstream in(glb, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Overwrites bytes without changing the length, so the size in the header stays right and only
  // the chosen field is wrong.
  auto spoilt = [&](const std::string& name, size_t at, const std::string& with) {
    std::string bytes = good;
    bytes.replace(at, with.size(), with);
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  };
  auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  };
  // A GLB starts with the magic at byte 0, the version at 4 and the total length at 8; the first
  // chunk's type is at 16. Writing 1 over the low byte of the little-endian version turns 2 into
  // 1. Dropping the last byte leaves the file one shorter than its header says.
  struct Case {
    std::string path, reason;
  } cases[] = {
      {(dir_ / "missing.glb").string(), "no such file"},
      {put("short.glb", "glTF"), "too short"},
      {spoilt("magic.glb", 0, "gLTF"), "no glTF magic"},
      {spoilt("version.glb", 4, std::string("\1", 1)), "version 1"},
      {put("cut.glb", good.substr(0, good.size() - 1)), "the header gives"},
      {spoilt("chunk.glb", 16, "BIN"), "not a JSON chunk"},
      {put("garbage.gltf", "{ \"asset\": "), "not a JSON object"},
  };
  for (const auto& c : cases) {
    // Unlike loadGltf, this check returns its message instead of throwing.
    const std::string msg = checkGltfContainer(c.path);
    EXPECT_EQ(msg.rfind(c.path + ": ", 0), 0u) << msg;
    EXPECT_NE(msg.find(c.reason), std::string::npos) << msg;
  }
}

}  // namespace
}  // namespace tz
