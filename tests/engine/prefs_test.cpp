#include "engine/prefs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store_fs.h"
#include "support/recording_store_fs.h"

namespace fs = std::filesystem;
using tz::Prefs;
using tz::test::RecordingStoreFs;

namespace {

// Binary mode keeps the bytes exact for comparisons with damaged content. A file that cannot be
// opened reads as an empty string.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Overwrites the file in place, going round the store's temp file and renames. The stream closes
// on return, so a Prefs opened next sees the whole text.
void writeAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// A fresh folder per test, and a log that records every line.
class PrefsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep runs that share the temp folder apart; a folder left
    // behind under the same name is cleared before use.
    dir_ = fs::temp_directory_path() /
           ("tz-prefs-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "prefs.json";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The callback holds a pointer to the fixture, so a Prefs given it must not outlive the test.
  // The tests keep their stores as locals, which end before the fixture does.
  Prefs::Log logger() {
    return [this](const std::string& line) { log_.push_back(line); };
  }
  // Finds damaged current files only: "prefs.json.prev.damaged-" does not start with this prefix.
  // Directory order is unspecified, so callers either expect one file or sort.
  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().starts_with("prefs.json.damaged-")) out.push_back(e.path());
    return out;
  }

  fs::path dir_, file_;
  std::vector<std::string> log_;
};

// The cases that race main thread and writer, named so the ThreadSanitizer stage runs them.
class PrefsThreads : public PrefsFile {};

}  // namespace

// Reads every key as all three kinds. Nothing is converted between kinds: the int 7 read as a
// float gives 0, not 7, although hasKey() is true for it.
TEST(PrefsStore, MissingKeysAndOtherKindsReadAsDefaults) {
  Prefs p;
  p.setInt("i", 7);
  p.setFloat("f", 2.5f);
  p.setString("t", "hello");
  for (const char* key : {"missing", "i", "f", "t"}) {
    SCOPED_TRACE(key);
    std::string_view k = key;
    EXPECT_EQ(p.getInt(key), k == "i" ? 7 : 0);
    EXPECT_EQ(p.getFloat(key), k == "f" ? 2.5f : 0.0f);
    EXPECT_EQ(p.getString(key), k == "t" ? "hello" : "");
    EXPECT_EQ(p.hasKey(key), k != "missing");
  }
  // Exact, case-sensitive keys.
  EXPECT_FALSE(p.hasKey("I"));
  EXPECT_FALSE(p.hasKey("i "));
}

// A key has one slot, and the last write decides both its value and its kind. The final count of
// one shows that the earlier kinds do not linger beside it.
TEST(PrefsStore, WriteReplacesValueAndKind) {
  Prefs p;
  p.setInt("k", 1);
  p.setInt("k", 2);
  EXPECT_EQ(p.getInt("k"), 2);
  p.setString("k", "now text");
  EXPECT_EQ(p.getInt("k"), 0);
  EXPECT_EQ(p.getString("k"), "now text");
  p.setFloat("k", -1.5f);
  EXPECT_EQ(p.getString("k"), "");
  EXPECT_EQ(p.getFloat("k"), -1.5f);
  int entries = 0;
  p.forEach([&](const std::string&, const Prefs::Value&) { ++entries; });
  EXPECT_EQ(entries, 1);
}

// Without a path, save() has nothing to write, yet it reports success and clears the dirty state,
// so callers need no special case.
TEST(PrefsStore, InMemoryStoreNeverPersists) {
  Prefs p;
  p.setInt("a", 1);
  EXPECT_TRUE(p.save());
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(p.file().empty());
}

TEST_F(PrefsFile, RoundTripAcrossInstances) {
  // Values that a trip through text easily loses: 0.1f has no finite binary form, -0.0f can drop
  // its sign, and infinities and NaN have no JSON number. 16777217 is 2^24 + 1, which a float
  // already rounds to 16777216 here, before the store sees it.
  const float floats[] = {0.1f,
                          -0.0f,
                          1.0f / 3.0f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(),
                          16777217.0f};
  // The string with a NUL inside gives its length, 3 + 1 + 6 = 10, because the constructor from a
  // plain literal would stop at the NUL.
  const std::string texts[] = {"",
                               "plain",
                               "ünïcödé ✓ 日本語 🎯",
                               "say \"hi\"\\ and 'bye'",
                               "line1\nline2\r\n\ttab",
                               std::string("nul\0inside", 10),
                               "{\"version\":1}"};
  {
    Prefs a(file_, logger());
    a.setInt("int", 42);
    a.setInt("neg", -7);
    a.setInt("min", std::numeric_limits<int32_t>::min());
    a.setInt("max", std::numeric_limits<int32_t>::max());
    for (size_t i = 0; i < std::size(floats); ++i) a.setFloat("f" + std::to_string(i), floats[i]);
    for (size_t i = 0; i < std::size(texts); ++i) a.setString("t" + std::to_string(i), texts[i]);
    a.setString("key with \"quotes\" and ünïcode", "v");
    ASSERT_TRUE(a.save());
    EXPECT_FALSE(a.dirty());
  }
  Prefs b(file_, logger());
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(b.getInt("int"), 42);
  EXPECT_EQ(b.getInt("neg"), -7);
  EXPECT_EQ(b.getInt("min"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(b.getInt("max"), std::numeric_limits<int32_t>::max());
  // Compared by bits: with ==, NaN would differ from itself and -0.0f would pass as 0.0f, hiding a
  // lost sign.
  for (size_t i = 0; i < std::size(floats); ++i)
    EXPECT_EQ(std::bit_cast<uint32_t>(b.getFloat("f" + std::to_string(i))),
              std::bit_cast<uint32_t>(floats[i]))
        << "float #" << i;
  for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(b.getString("t" + std::to_string(i)), texts[i]);
  EXPECT_EQ(b.getString("key with \"quotes\" and ünïcode"), "v");
  EXPECT_FALSE(b.dirty());
}

TEST_F(PrefsFile, TextThatIsNotUtf8StillSavesAGoodFile) {
  {
    Prefs a(file_, logger());
    // Neither 0xff nor 0xfe can occur in UTF-8. Each becomes its own U+FFFD, so two bad bytes read
    // back as two replacement characters, and the other key is untouched.
    a.setString("name", "bad \xff\xfe bytes");
    a.setInt("n", 3);
    ASSERT_TRUE(a.save());
  }
  Prefs b(file_, logger());
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(b.getInt("n"), 3);
  EXPECT_EQ(b.getString("name"), "bad \uFFFD\uFFFD bytes");
}

TEST_F(PrefsFile, DamagedFileIsKeptAsideAndStoreStartsEmpty) {
  // From unparsable text, through JSON of the wrong shape or version, to entries whose value does
  // not fit their type. 4294967296 is 2^32, too big for an int32, and 1e300 is beyond the largest
  // float, about 3.4e38. One bad entry condemns the whole file. No case carries a checksum, so the
  // format checks alone must reject them.
  const std::string cases[] = {
      "",
      "{\"version\":1,\"entries\":{\"a\":{\"type\":\"int\",\"value\":1}",  // torn
      "not json at all",
      "[1,2,3]",
      "{\"entries\":{}}",
      "{\"version\":2,\"entries\":{}}",
      "{\"version\":1,\"entries\":[]}",
      "{\"version\":1,\"entries\":{\"a\":{\"type\":\"int\",\"value\":\"1\"}}}",
      "{\"version\":1,\"entries\":{\"a\":{\"type\":\"int\",\"value\":1.5}}}",
      "{\"version\":1,\"entries\":{\"a\":{\"type\":\"int\",\"value\":4294967296}}}",
      "{\"version\":1,\"entries\":{\"a\":{\"type\":\"float\",\"value\":1e300}}}",
      "{\"version\":1,\"entries\":{\"a\":{\"type\":\"float\",\"value\":\"x\"}}}",
      "{\"version\":1,\"entries\":{\"a\":{\"type\":\"text\",\"value\":5}}}",
      "{\"version\":1,\"entries\":{\"a\":{\"type\":\"bool\",\"value\":true}}}",
      "{\"version\":1,\"entries\":{\"a\":{\"value\":1}}}",
      "{\"version\":1,\"entries\":{\"a\":\"\xff\"}}",
  };
  for (const std::string& bad : cases) {
    SCOPED_TRACE(bad);
    // Without this the count of one aside file below would include those of earlier cases.
    for (auto& f : asideFiles()) fs::remove(f);
    log_.clear();
    writeAll(file_, bad);
    {
      Prefs p(file_, logger());
      ASSERT_EQ(log_.size(), 1u);
      EXPECT_NE(log_[0].find("damaged"), std::string::npos) << log_[0];
      EXPECT_FALSE(p.hasKey("a"));
      int entries = 0;
      p.forEach([&](auto&, auto&) { ++entries; });
      EXPECT_EQ(entries, 0);

      auto aside = asideFiles();
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_NE(log_[0].find(aside[0].filename().string()), std::string::npos) << log_[0];
      EXPECT_EQ(readAll(aside[0]), bad);
      EXPECT_FALSE(fs::exists(file_));

      // The damaged file has already been moved away, so this save finds no current file to turn
      // into .prev. That leaves the next case without an earlier generation to fall back on, which
      // is why it too must start empty.
      p.setInt("fresh", 5);
      ASSERT_TRUE(p.save());
      EXPECT_EQ(readAll(aside[0]), bad);
    }
    Prefs again(file_, logger());
    // Still the one line from the first opening: once the damage is set aside and a good file
    // saved, reopening is quiet.
    EXPECT_EQ(log_.size(), 1u);
    EXPECT_EQ(again.getInt("fresh"), 5);
    EXPECT_EQ(asideFiles().size(), 1u);
  }
}

// A pipe, or a file past the cap, where the store should be: the start neither blocks nor
// reads without end; the thing is kept aside as a damaged store, with the reason logged.
TEST_F(PrefsFile, APipeOrAnOversizedFileInTheStoresPlaceIsKeptAsideAtOnce) {
  struct Case {
    const char* what;
    const char* reason;
  } cases[] = {{"pipe", "not a regular file"}, {"big", "too large"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto& f : asideFiles()) fs::remove(f);
    fs::remove(file_);
    log_.clear();
    if (std::string(c.what) == "pipe") {
      ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
    } else {
      std::ofstream(file_, std::ios::binary) << "{\"version\":2,\"entries\":{}}";
      fs::resize_file(file_, tz::kMaxStoreFileBytes + 1);
    }
    Prefs p(file_, logger());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("damaged"), std::string::npos) << log_[0];
    EXPECT_NE(log_[0].find(c.reason), std::string::npos) << log_[0];
    EXPECT_EQ(asideFiles().size(), 1u);
  }
}

TEST_F(PrefsFile, RepeatedDamageNeverOverwritesAnEarlierAsideFile) {
  for (int i = 0; i < 3; ++i) {
    // The text differs each round, so an aside file that replaced an earlier one would show as a
    // missing entry, not just as a wrong count.
    writeAll(file_, "garbage " + std::to_string(i));
    Prefs p(file_, logger());
  }
  EXPECT_EQ(log_.size(), 3u);
  std::vector<std::string> kept;
  for (auto& f : asideFiles()) kept.push_back(readAll(f));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"garbage 0", "garbage 1", "garbage 2"}));
}

TEST_F(PrefsFile, MissingFolderIsCreated) {
  const fs::path nested = dir_ / "a" / "b" / "prefs.json";
  Prefs p(nested, logger());
  // The constructor makes the folders itself; nothing has been saved at this point.
  EXPECT_TRUE(fs::is_directory(nested.parent_path()));
  p.setString("s", "x");
  ASSERT_TRUE(p.save());
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(Prefs(nested, logger()).getString("s"), "x");
}

TEST_F(PrefsFile, StaleTempFileFromAKilledWriterIsIgnored) {
  {
    Prefs p(file_, logger());
    p.setInt("gen", 1);
    ASSERT_TRUE(p.save());
  }
  // Stands for a writer killed before its rename. Loading must not read this file or report it as
  // damage, and the next save must get past it.
  writeAll(dir_ / "prefs.json.tmp", "{\"version\":1,\"entr");
  Prefs p(file_, logger());
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(p.getInt("gen"), 1);
  p.setInt("gen", 2);
  EXPECT_TRUE(p.save());
  EXPECT_EQ(Prefs(file_, logger()).getInt("gen"), 2);
  EXPECT_TRUE(asideFiles().empty());
}

TEST_F(PrefsThreads, TickPersistsOnceTheFirstWriteIsOneSecondOld) {
  Prefs p(file_, logger());
  // The set calls carry no time, so a change is dated by the latest tick. The write below counts
  // from 100.0 and is due at 101.0; at 100.99 it still waits.
  p.tick(100.0);
  p.setInt("a", 1);
  p.tick(100.5);
  p.setInt("a", 2);  // does not move the deadline
  p.tick(100.99);
  EXPECT_TRUE(p.dirty());
  EXPECT_FALSE(fs::exists(file_));
  p.tick(101.0);  // hands the change to the writer and returns
  // Handing over does not clear dirty(): the change counts as pending until its write has finished
  // and waitForWriter() has returned.
  EXPECT_TRUE(p.dirty());
  p.waitForWriter();
  EXPECT_FALSE(p.dirty());
  EXPECT_EQ(Prefs(file_, logger()).getInt("a"), 2);

  // Rewriting the stored value is not a change.
  p.setInt("a", 2);
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(log_.empty());
}

// New keys take nodes made ahead (the writer thread makes more as they go): however many
// come, short or longer than the room made for them, each keeps its own name and value.
TEST_F(PrefsThreads, ManyNewKeysAcrossHandOversKeepTheirNamesAndValues) {
  // Pads names with 0 to 78 letters so that short and long keys mix. For i = 20, 20 % 7 = 6 gives
  // 78 of them, 83 characters in all. The number at the end keeps the names distinct.
  auto name = [](int i) { return "key" + std::string(size_t(i % 7) * 13, 'x') + std::to_string(i); };
  {
    Prefs p(file_, logger());
    double now = 10;
    p.tick(now);
    for (int i = 0; i < 300; ++i) {
      p.setInt(name(i), i);
      // Hands over after every 40 new keys, 1.1 s apart and so past the one-second deadline. The
      // last hand-over is at i = 279; keys 280 to 299 are left for the destructor to save.
      if (i % 40 == 39) {
        p.tick(now += 1.1);
        p.waitForWriter();
      }
    }
    for (int i = 0; i < 300; ++i) ASSERT_EQ(p.getInt(name(i)), i) << name(i);
  }
  Prefs again(file_, logger());
  for (int i = 0; i < 300; ++i) ASSERT_EQ(again.getInt(name(i)), i) << name(i);
  EXPECT_TRUE(log_.empty());
}

TEST_F(PrefsFile, WriteBeforeTheFirstTickWaitsASecondFromThatTick) {
  Prefs p(file_, logger());
  p.setInt("a", 1);
  p.tick(5000.0);  // a large clock value must not make the write look old
  EXPECT_TRUE(p.dirty());
  p.tick(5000.9);
  EXPECT_TRUE(p.dirty());
  // Exactly one second after the first tick. Measured from zero instead, the change would have
  // looked 5000 s old at that tick and been written at once.
  p.tick(5001.0);
  p.waitForWriter();
  EXPECT_FALSE(p.dirty());
}

TEST_F(PrefsThreads, FailedWriteStaysPendingRetriesOncePerSecondAndLogsOnce) {
  const fs::path sub = dir_ / "data";
  const fs::path file = sub / "prefs.json";
  // The store must open while its folder can still be made; the obstacle is put in place
  // afterwards, so that only the writes fail.
  Prefs p(file, logger());
  // Put a plain file where the folder should be: every write fails, even as root.
  fs::remove_all(sub);
  writeAll(sub, "in the way");

  p.tick(10.0);
  p.setInt("a", 1);
  EXPECT_FALSE(p.save());
  EXPECT_TRUE(p.dirty());
  EXPECT_NE(p.saveError().find("cannot"), std::string::npos) << p.saveError();
  // Sixteen ticks over four seconds, so several retries fail on top of the two direct saves. The
  // log must still hold a single line.
  for (double t = 10.0; t < 14.0; t += 0.25) p.tick(t);
  EXPECT_FALSE(p.save());
  EXPECT_EQ(log_.size(), 1u);
  EXPECT_TRUE(p.dirty());

  fs::remove(sub);
  p.tick(14.0);  // the last attempt (a retry at 13.x or the save) was under a second ago
  EXPECT_TRUE(p.dirty());
  // The clock stood at 13.75 when the last save failed, so 15.0 is more than a second later and
  // the retry is due. Its success also clears the error text.
  p.tick(15.0);
  p.waitForWriter();
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(p.saveError().empty());
  EXPECT_EQ(Prefs(file, logger()).getInt("a"), 1);
  EXPECT_EQ(log_.size(), 1u);
}

// A writer killed at any moment leaves the previous or the next generation, whole, and
// never one older than the last save it acknowledged.
TEST_F(PrefsFile, KillDuringSavesLeavesOneWholeGenerationAndLosesNoAcknowledgedSave) {
  constexpr int kKeys = 6;
  auto writeGeneration = [](Prefs& p, int g) {
    // The step of 3 visits only k = 0 and k = 3, which with three kinds each makes the six keys.
    // All of them derive from g, so a file mixing two generations shows up as a disagreement.
    for (int k = 0; k < kKeys; k += 3) {
      p.setInt("i" + std::to_string(k), g);
      p.setFloat("f" + std::to_string(k), static_cast<float>(g) * 0.1f);
      p.setString("t" + std::to_string(k), "generation " + std::to_string(g) + " \"ü\"\n");
    }
  };
  // Which generation p holds, or -1 when its keys disagree.
  auto generationOf = [](const Prefs& p) {
    int g = p.getInt("i0");
    for (int k = 0; k < kKeys; k += 3) {
      // Comparing floats exactly is right here: both sides come from the same expression, and the
      // file keeps a float's bits.
      if (p.getInt("i" + std::to_string(k)) != g ||
          p.getFloat("f" + std::to_string(k)) != static_cast<float>(g) * 0.1f ||
          p.getString("t" + std::to_string(k)) != "generation " + std::to_string(g) + " \"ü\"\n")
        return -1;
    }
    return g;
  };
  {
    Prefs p(file_, logger());
    writeGeneration(p, 0);
    ASSERT_TRUE(p.save());
  }

  // A fixed seed repeats the same delays from run to run, though where each kill lands still
  // depends on scheduling.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> delayUs(0, 3000);
  int last = 0;
  for (int iter = 0; iter < 200; ++iter) {
    // Carries the numbers of acknowledged generations out of the child. What is already in the
    // pipe stays readable after the child is killed.
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    // No Prefs is alive in the parent here, which matters because fork() copies only the calling
    // thread: a store's writer thread would be missing in the child.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(acks[0]);
      Prefs p(file_, nullptr);
      // Odd generations go through tick() and the writer thread, even ones through save().
      double now = 0;
      // Continues from the generation on disk, so numbers keep growing across kills. The loop has
      // no normal end: the child leaves by SIGKILL, or by _exit(3) when the pipe fails, which
      // skips the test framework's exit handlers.
      for (int g = p.getInt("i0") + 1;; ++g) {
        writeGeneration(p, g);
        if (g % 2) {
          // Two ticks, because a change made before the first tick is only dated by it; the
          // second, 2 s on by this clock, makes it due. Nothing is acknowledged here, as tick()
          // does not tell when the write is done.
          p.tick(now += 2.0);
          p.tick(now += 2.0);
        } else if (p.save()) {
          // Acknowledged: this generation must survive whatever comes next.
          if (::write(acks[1], &g, sizeof g) != sizeof g) ::_exit(3);
        }
      }
    }
    ::close(acks[1]);
    // From its first acknowledged save on (however slow the machine), kill it at a
    // random moment of the saves that follow.
    int acked = -1;
    // Blocks until the first acknowledgement. The parent has closed its own write end, so a child
    // that dies early gives end of file here instead of a wait without end.
    if (::read(acks[0], &acked, sizeof acked) != sizeof acked) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      FAIL() << "the writer never acknowledged a save";
    }
    ::usleep(static_cast<useconds_t>(delayUs(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited on its own, status " << status;
    // With the child gone, reads what is left in the pipe up to end of file; the last number is
    // the newest acknowledged save. Writes this small are atomic on a pipe, so no number arrives
    // in pieces.
    for (int g; ::read(acks[0], &g, sizeof g) == sizeof g;) acked = g;
    ::close(acks[0]);

    Prefs reopened(file_, logger());
    ASSERT_TRUE(log_.empty()) << "after kill #" << iter << ": " << log_[0];
    // The disk may be ahead of the acknowledgements but not behind: with 6 acknowledged, 7 or 8 on
    // disk is fine and 5 is a lost save. A mixed file gives -1, which is below last from the
    // start.
    int g = generationOf(reopened);
    ASSERT_GE(g, last) << "after kill #" << iter << ": mixed or older generation";
    ASSERT_GE(g, acked) << "after kill #" << iter << ": an acknowledged save was lost";
    last = g;
  }
  EXPECT_GT(last, 0);
  EXPECT_TRUE(asideFiles().empty());
}

namespace {

// A store file of a few keys, saved twice: prefs.json holds generation 2, .prev holds 1.
void writeTwoGenerations(const fs::path& file) {
  Prefs p(file, nullptr);
  p.setInt("gen", 1);
  p.setFloat("health", 75.5f);
  p.setString("savename", "ace");
  ASSERT_TRUE(p.save());
  // Only gen changes between the two saves, so its value tells later which file was read: 2 for
  // the current one, 1 for .prev.
  p.setInt("gen", 2);
  ASSERT_TRUE(p.save());
}

// The general form of asideFiles(), needed where damaged .prev files are looked for as well.
std::vector<fs::path> filesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path());
  return out;
}

}  // namespace

TEST_F(PrefsFile, EverySingleBitFlipIsDetectedAndThePreviousGenerationRead) {
  writeTwoGenerations(file_);
  const fs::path prev = dir_ / "prefs.json.prev";
  const std::string good = readAll(file_), prevText = readAll(prev);
  ASSERT_NE(good.find("crc32"), std::string::npos);
  // Below 400 bytes the loop makes fewer than 3200 rounds, each of which writes two files and
  // opens a store.
  ASSERT_LT(good.size(), 400u) << "keep the fixture small: every bit is tried";

  for (size_t bit = 0; bit < good.size() * 8; ++bit) {
    std::string flipped = good;
    // Bit 10, for instance, is byte 1 with mask 1 << 2. Some flips leave valid JSON of the right
    // shape, such as the digit 2 turning into 3, and only the checksum can tell those.
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    for (auto& f : asideFiles()) fs::remove(f);
    writeAll(file_, flipped);
    writeAll(prev, prevText);
    log_.clear();

    Prefs p(file_, logger());
    ASSERT_EQ(log_.size(), 1u) << "bit " << bit << " went unnoticed";
    EXPECT_NE(log_[0].find("damaged"), std::string::npos) << log_[0];
    ASSERT_EQ(p.getInt("gen"), 1) << "bit " << bit;
    EXPECT_EQ(p.getString("savename"), "ace");
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u) << "bit " << bit;
    ASSERT_EQ(readAll(aside[0]), flipped) << "the damaged file is kept as it was";
  }
}

TEST_F(PrefsFile, PreviousGenerationCoversAMissingFileAndBothDamagedStartEmpty) {
  writeTwoGenerations(file_);
  const fs::path prev = dir_ / "prefs.json.prev";
  const std::string prevText = readAll(prev);

  // A kill between the two renames of a save leaves only .prev: read silently.
  fs::remove(file_);
  {
    Prefs p(file_, logger());
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(p.getInt("gen"), 1);
    p.setInt("gen", 3);
    ASSERT_TRUE(p.save());
    EXPECT_EQ(readAll(prev), prevText) << "no current file to move: .prev stays";
  }
  EXPECT_EQ(Prefs(file_, logger()).getInt("gen"), 3);

  // Both damaged: each kept aside and logged, the store starts empty.
  writeAll(file_, "{\"version\":2,");
  writeAll(prev, "garbage");
  log_.clear();
  Prefs p(file_, logger());
  EXPECT_EQ(log_.size(), 2u);
  EXPECT_FALSE(p.hasKey("gen"));
  EXPECT_EQ(filesStartingWith(dir_, "prefs.json.damaged-").size(), 1u);
  EXPECT_EQ(filesStartingWith(dir_, "prefs.json.prev.damaged-").size(), 1u);
}

TEST_F(PrefsFile, ADamagedPreviousGenerationIsKeptAsideBeforeASaveCouldReplaceIt) {
  writeTwoGenerations(file_);
  const fs::path prev = dir_ / "prefs.json.prev";
  std::string bad = readAll(prev);
  // One flipped bit in the middle is enough. The current file stays good, so generation 2 is
  // loaded, yet .prev is checked on opening too.
  bad[bad.size() / 2] ^= 0x04;
  writeAll(prev, bad);
  {
    Prefs p(file_, logger());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("previous preference store damaged"), std::string::npos) << log_[0];
    EXPECT_EQ(p.getInt("gen"), 2);
    p.setInt("gen", 3);
    // This save moves the current file onto .prev. Had the damaged one not been set aside on
    // opening, its bytes would be gone now.
    ASSERT_TRUE(p.save());
  }
  auto aside = filesStartingWith(dir_, "prefs.json.prev.damaged-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readAll(aside[0]), bad);
  EXPECT_EQ(Prefs(file_, logger()).getInt("gen"), 3);
  EXPECT_EQ(log_.size(), 1u);
}

TEST_F(PrefsFile, FileWithoutChecksumFromBeforeIsStillRead) {
  writeAll(file_,
           "{\n\t\"entries\": {\n\t\t\"Completedscore\": {\n\t\t\t\"type\": \"int\",\n\t\t\t\"value\": "
           "45\n\t\t},\n"
           "\t\t\"curHealth\": {\n\t\t\t\"type\": \"float\",\n\t\t\t\"value\": 62.5\n\t\t},\n"
           "\t\t\"savename\": {\n\t\t\t\"type\": \"text\",\n\t\t\t\"value\": \"ace\"\n\t\t}\n\t},\n"
           "\t\"version\": 1\n}\n");
  {
    Prefs p(file_, logger());
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(p.getInt("Completedscore"), 45);
    EXPECT_EQ(p.getFloat("curHealth"), 62.5f);
    EXPECT_EQ(p.getString("savename"), "ace");
    // save() writes nothing when nothing has changed, so a new value is needed to get the file
    // rewritten, this time with a checksum.
    p.setInt("levels0", 3);
    ASSERT_TRUE(p.save());
  }
  EXPECT_NE(readAll(file_).find("\"crc32\""), std::string::npos);
  Prefs again(file_, logger());
  EXPECT_EQ(again.getInt("Completedscore"), 45);
  EXPECT_EQ(again.getInt("levels0"), 3);
}

// A kill cannot show a missing fsync (the page cache outlives the process), so the
// order of the calls is checked instead.
TEST_F(PrefsFile, SaveSyncsTheTempFileBeforeTheRenameAndTheFolderAfterIt) {
  // Declared before the store so that it is destroyed after it: the store uses it through a
  // pointer, and its destructor may still save.
  RecordingStoreFs rfs;
  Prefs p(file_, logger(), &rfs);
  p.setInt("a", 1);
  ASSERT_TRUE(p.save());
  // The first save only sets the stage. With prefs.json on disk, the second one must also move
  // that file to .prev, and clearing the record leaves just its calls.
  p.setInt("a", 2);
  rfs.clear();
  ASSERT_TRUE(p.save());
  // Syncing before the renames keeps the final name from pointing at content that is not yet on
  // disk; syncing the folder afterwards makes the renames themselves last. Between the two renames
  // no prefs.json exists, and a reader then falls back on .prev.
  const std::vector<std::string> want = {
      "create prefs.json.tmp",
      "write prefs.json.tmp",
      "sync prefs.json.tmp",
      "close prefs.json.tmp",
      "rename prefs.json prefs.json.prev",
      "rename prefs.json.tmp prefs.json",
      "syncdir",
  };
  EXPECT_EQ(rfs.calls(), want);

  // Nothing changed: nothing is written, by save() or by tick().
  rfs.clear();
  EXPECT_TRUE(p.save());
  p.setInt("a", 2);
  for (double t = 0; t < 5; t += 0.5) p.tick(t);
  p.waitForWriter();
  EXPECT_TRUE(rfs.calls().empty());
  EXPECT_TRUE(log_.empty());
}

TEST_F(PrefsFile, AFailedStepOfTheSaveIsReportedAndKeepsTheLastGoodFile) {
  // Some steps are spelled out further because a short word would be ambiguous: "sync" also begins
  // "syncdir", and a save makes two renames.
  const char* steps[] = {"create", "write", "sync prefs.json.tmp", "close", "rename prefs.json.tmp",
                         "syncdir"};
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    log_.clear();
    RecordingStoreFs rfs;
    Prefs p(file_, logger(), &rfs);
    p.setInt("gen", 1);
    ASSERT_TRUE(p.save());

    rfs.failOn(step);
    p.setInt("gen", 2);
    EXPECT_FALSE(p.save());
    EXPECT_FALSE(p.saveError().empty());
    EXPECT_TRUE(p.dirty());
    EXPECT_FALSE(p.save());
    EXPECT_EQ(log_.size(), 1u) << "logged once";
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json.tmp"));
    // Only a failure after the rename can leave the new file; either way it is whole.
    const int onDisk = Prefs(file_, nullptr).getInt("gen");
    // The folder sync comes after both renames, so generation 2 is already in place when it fails.
    // Failures before that leave generation 1 to be read, whether from prefs.json or from .prev.
    EXPECT_EQ(onDisk, std::string_view(step) == "syncdir" ? 2 : 1);

    rfs.failOn("");
    // No value was set since the failure; it is the change kept pending that makes this save write
    // at all.
    EXPECT_TRUE(p.save());
    EXPECT_TRUE(p.saveError().empty());
    EXPECT_EQ(Prefs(file_, nullptr).getInt("gen"), 2);
  }
}

TEST_F(PrefsThreads, TickReturnsWhileTheWriterIsStuckAndSaveWaitsForIt) {
  RecordingStoreFs rfs;
  Prefs p(file_, logger(), &rfs);
  p.tick(0.0);
  p.setInt("a", 1);
  rfs.holdOn("sync prefs.json.tmp");
  p.tick(1.0);  // hands over
  // Waits until the writer really stands in the sync. The rename comes after that step, so
  // prefs.json cannot exist until the release below.
  rfs.waitHeld();
  // The frame goes on while the disk is slow.
  for (double t = 1.0; t < 4.0; t += 1.0 / 60) {
    // Changes a value on each of about 180 frames while the first write is stuck. The release
    // comes only after the loop, so a tick() that waited for the writer would hang here.
    p.setFloat("health", static_cast<float>(t));
    p.tick(t);
  }
  EXPECT_TRUE(p.dirty());
  EXPECT_FALSE(fs::exists(file_));
  rfs.release();
  // Has to let the held write finish and then write again, since that one was handed over before
  // health was first set.
  ASSERT_TRUE(p.save());
  EXPECT_FALSE(p.dirty());
  Prefs again(file_, logger());
  EXPECT_EQ(again.getInt("a"), 1);
  EXPECT_EQ(again.getFloat("health"), p.getFloat("health"));
}

TEST_F(PrefsFile, DestructionPersistsPendingWrites) {
  {
    Prefs p(file_, logger());
    p.tick(0.0);
    // No tick follows, so the one-second deadline is never reached and only the destructor can
    // have written this value.
    p.setInt("a", 7);
  }
  EXPECT_EQ(Prefs(file_, logger()).getInt("a"), 7);
  EXPECT_TRUE(log_.empty());
}

TEST(PrefsStore, LongKeysAndTypedKeysFindTheSameEntries) {
  Prefs p;
  // Index 0 is the bare name and the others append their number, so at(3) is "curHealthenemy3".
  // Keys made this way must reach the same entries as plain strings, also when the name is long.
  const tz::KeyFamily<float, 16> family("curHealthenemy");
  for (int s = 0; s < 16; ++s) p.set(family.at(s), static_cast<float>(s));
  for (int s = 0; s < 16; ++s) {
    EXPECT_EQ(p.getFloat("curHealthenemy" + (s ? std::to_string(s) : std::string())), static_cast<float>(s));
    EXPECT_EQ(p.get(family.at(s)), static_cast<float>(s));
  }
  EXPECT_FALSE(p.has(tz::Key<float>{"curHealthenemy16"}));
}
