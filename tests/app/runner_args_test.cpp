// How script lines become arguments: object names as words or quoted texts, and the
// errors a line can have, read in process (no game needed).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/runner.h"

namespace {

tz::ParsedExpectation expectLine(const std::string& line) {
  std::string err;
  auto words = tz::tokenizeLine(line, err);
  if (!err.empty()) throw tz::ScriptError(err);
  return tz::parseExpectation(words, 0, "");
}

std::string errorOf(const std::string& line) {
  try {
    expectLine(line);
  } catch (const tz::ScriptError& e) {
    return e.what();
  }
  return "";
}

TEST(RunnerArgs, ObjectNamesAreWordsOrQuotedTexts) {
  struct Case {
    const char* line;
    std::vector<std::string> names;
  } cases[] = {
      {"near \"Main Camera\" Player 100", {"Main Camera", "Player"}},
      {"near Player \"Main Camera\" 1", {"Player", "Main Camera"}},
      {"near \"Main Camera\" \"Main Camera\" 0", {"Main Camera", "Main Camera"}},
      {"not exists \"Main Camera\"", {"Main Camera"}},
      {"exists \"a \\\"quoted\\\" name\"", {"a \"quoted\" name"}},
      {"anim \"Player Rig\" isDead true", {"Player Rig"}},
      {"texture \"Car Park/Body\" \"textures/a.png\"", {"Car Park/Body"}},
  };
  for (auto& c : cases) {
    auto p = expectLine(c.line);
    ASSERT_GE(p.args.size(), c.names.size()) << c.line;
    for (size_t k = 0; k < c.names.size(); ++k) EXPECT_EQ(p.args.s(k), c.names[k]) << c.line;
  }
  // Messages show a quoted name as it was written.
  auto p = expectLine("near \"Main Camera\" Player 100");
  EXPECT_EQ(p.args.written(0), "\"Main Camera\"");
  EXPECT_EQ(p.args.written(1), "Player");
}

TEST(RunnerArgs, BadNamesAndQuotesAreScriptErrors) {
  struct Case {
    const char* line;
    const char* mention;
  } cases[] = {
      {"near \"Main Camera Player 100", "unterminated text"},
      {"exists \"", "unterminated text"},
      {"near \"\" Player 100", "expect near takes NAME1 as a word or a \"text\", got an empty text"},
      {"near \"Main Camera\" Player far", "\"far\" is not a number"},
      {"near \"Main Camera\" Player", "missing argument for expect near"},
      {"near \"Main Camera\" Player 1 2", "too many arguments for expect near"},
      // Keys and scenes are words, never texts.
      {"scene \"GamePlay\"", "expect scene takes NAME without quotes"},
      {"pref int \"levels0\" 1", "expect pref int takes KEY without quotes"},
  };
  for (auto& c : cases)
    EXPECT_NE(errorOf(c.line).find(c.mention), std::string::npos) << c.line << ": " << errorOf(c.line);
}

TEST(RunnerArgs, CommandsTakeQuotedNamesToo) {
  std::string err;
  auto words = tz::tokenizeLine("aim-at \"Main Camera\"", err);
  size_t used = 0;
  const tz::Command* c = tz::runnerTables().command(words, 0, used);
  ASSERT_NE(c, nullptr);
  tz::Args args;
  EXPECT_EQ(tz::convertArgs(c->args, words, used, "aim-at", args), "");
  EXPECT_EQ(args.s(0), "Main Camera");
}

}  // namespace
