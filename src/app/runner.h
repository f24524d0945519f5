#pragma once
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tz {

class Game;
class GameObject;
class World;

// A bad script: exit 2, naming the line.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Token {
  std::string text;
  bool quoted = false;
};

struct ScriptLine {
  int number = 0;
  std::vector<Token> words;  // the command word first
  const std::string& word(size_t i) const { return words[i].text; }
  size_t size() const { return words.size(); }
};

// Splits one line into words; double-quoted texts keep spaces (\" and \\ escape);
// '#' outside quotes starts a comment.
std::vector<Token> tokenizeLine(const std::string& line, std::string& error);

// Plays a script against a game: commands between frames, expectations checked at
// once. Commands and expectations are tables that other files extend.
class Runner {
 public:
  struct Command {
    size_t minArgs = 0, maxArgs = 0;
    // Extra checks at parse time (REF syntax, numbers); returns an error text.
    std::function<std::string(const ScriptLine&)> validate;
    std::function<void(Runner&, const ScriptLine&)> run;
  };
  struct Outcome {
    bool ok = false;
    std::string expected, got;
  };
  struct Expectation {
    size_t minArgs = 0, maxArgs = 0;
    std::function<std::string(const ScriptLine&, size_t first)> validate;
    // args start at index `first` of the line's words.
    std::function<Outcome(Runner&, const ScriptLine&, size_t first)> check;
    bool negatable = true;
  };
  static std::map<std::string, Command>& commands();
  static std::map<std::string, Expectation>& expectations();

  static constexpr size_t kMaxScriptBytes = size_t(1) << 20;

  Runner(Game& g, std::string file);
  // Reads and checks the whole script; throws ScriptError.
  void parse();
  void parseText(const std::string& text);
  // Runs it all; returns the number of failed expectations.
  int run();

  Game& game() { return game_; }
  World& world();
  // Runs n frames (stops early when the game quits).
  void runFrames(int n);
  void fail(const ScriptLine& l, const std::string& expected, const std::string& got);
  const std::string& file() const { return file_; }
  int failures() const { return failures_; }

  // REF: CLASS.FIELD[N]/c/c... → the object it names (null when it names none).
  static std::string checkRef(const std::string& ref);
  GameObject* resolveRef(const std::string& ref);
  static std::optional<double> number(const std::string& s);
  static std::optional<int> integer(const std::string& s);
  // Helpers for the command tables: texts for messages, and parse-time argument checks
  // that return an error text (empty when word i fits).
  static std::string quote(const std::string& s) { return "\"" + s + "\""; }
  static std::string format(double v);
  static std::string needNumber(const ScriptLine& l, size_t i);
  static std::string needInt(const ScriptLine& l, size_t i);
  static std::string needText(const ScriptLine& l, size_t i);

 private:
  Game& game_;
  std::string file_;
  std::vector<ScriptLine> lines_;
  int failures_ = 0;
};

}  // namespace tz
