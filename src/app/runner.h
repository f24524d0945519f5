#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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

// Splits one line into words; double-quoted texts keep spaces (\" and \\ escape);
// '#' outside quotes starts a comment.
std::vector<Token> tokenizeLine(const std::string& line, std::string& error);

// What one argument of a command or expectation is. Each is checked and converted once,
// when the script is read.
struct ArgSpec {
  enum class Kind {
    Int,        // a whole number within lo..hi
    Number,     // a finite number within lo..hi
    Text,       // a "text" in double quotes
    Word,       // any unquoted word (a key, a scene, an axis)
    Name,       // an object's name or path: a word, or a "text" when it has spaces
    Ref,        // CLASS.FIELD[N]/N...
    OneOf,      // one of the choices; converted to its position
    IntOrText,  // the argument of an operation
    Any         // any word, quoted or not (the words of a nested expectation)
  };
  Kind kind = Kind::Word;
  std::string name;  // for messages: "N", "SECONDS", ...
  double lo = 0, hi = 0;
  std::vector<std::string> choices;
  bool optional = false;  // only at the end

  static ArgSpec of(Kind kind, std::string name) {
    ArgSpec a;
    a.kind = kind;
    a.name = std::move(name);
    return a;
  }
  static ArgSpec integer(std::string name, double lo = -2147483648.0, double hi = 2147483647.0);
  static ArgSpec count(std::string name) { return integer(std::move(name), 0); }
  static ArgSpec number(std::string name, double lo = -1e300, double hi = 1e300);
  static ArgSpec text(std::string name) { return of(Kind::Text, std::move(name)); }
  static ArgSpec word(std::string name) { return of(Kind::Word, std::move(name)); }
  static ArgSpec objectName(std::string name) { return of(Kind::Name, std::move(name)); }
  static ArgSpec ref() { return of(Kind::Ref, "REF"); }
  static ArgSpec oneOf(std::vector<std::string> choices);
  static ArgSpec boolean() { return oneOf({"false", "true"}); }
  static ArgSpec intOrText();
  static ArgSpec any() { return of(Kind::Any, "WORD"); }
  ArgSpec opt() && {
    optional = true;
    return std::move(*this);
  }
};

// One converted argument: the word as written, and its value for its kind.
struct ArgValue {
  std::string word;
  bool quoted = false;
  int64_t i = 0;  // Int, OneOf (the choice's position), IntOrText when a number
  double n = 0;   // Number
};

struct ParsedExpectation;
struct Args {
  std::vector<ArgValue> v;
  // What a command's check read from its words once, for its run (waitfor's expectation).
  std::shared_ptr<const ParsedExpectation> nested;
  size_t size() const { return v.size(); }
  const std::string& s(size_t k) const { return v[k].word; }
  // As written in the script: quoted again when it was, for messages.
  std::string written(size_t k) const { return v[k].quoted ? "\"" + v[k].word + "\"" : v[k].word; }
  int i(size_t k) const { return static_cast<int>(v[k].i); }
  double n(size_t k) const { return v[k].n; }
  bool on(size_t k) const { return v[k].i != 0; }  // boolean()
};

class Runner;

// A command (runs between frames) or an expectation (checked at once). Its key is one
// to three words: "frames", "set int", "ad tarvo initialized".
struct Outcome {
  bool ok = false;
  std::string expected, got;
};
struct Command {
  std::vector<ArgSpec> args;
  // What the arguments' kinds cannot say (an operation's argument kind); an error text.
  std::function<std::string(Args&)> check;
  std::function<void(Runner&, const Args&)> run;
  // Replays keep the commands that change the game directly; input reaches a
  // recording through the input seat, and frame counts through the frames themselves.
  bool recorded = true;
};
struct Expectation {
  std::vector<ArgSpec> args;
  std::function<std::string(Args&)> check;
  std::function<Outcome(Runner&, const Args&)> test;
  bool negatable = true;
};

class RunnerTables {
 public:
  void add(const std::string& key, Command c) { commands_[key] = std::move(c); }
  void add(const std::string& key, Expectation e) { expectations_[key] = std::move(e); }
  // The longest key matching the words from `first` on; its word count in `used`.
  const Command* command(const std::vector<Token>& w, size_t first, size_t& used) const;
  const Expectation* expectation(const std::vector<Token>& w, size_t first, size_t& used) const;
  // For an unknown key whose first words are known ("set bogus"): what may follow.
  std::string whatFollows(const std::vector<Token>& w, size_t first, bool expectation) const;

 private:
  std::map<std::string, Command> commands_;
  std::map<std::string, Expectation> expectations_;
};

// The tables, filled once from the list in runner_tables.cpp.
const RunnerTables& runnerTables();
// Whether a line is a command that a recording holds (Command::recorded) with valid
// arguments; an error text when not.
std::string checkRecordedCommand(const std::string& line);
void addCoreCommands(RunnerTables& t);
void addFrontendCommands(RunnerTables& t);
void addLevelCommands(RunnerTables& t);
void addShooterCommands(RunnerTables& t);
void addAdCommands(RunnerTables& t);

// Converts words[first..] by specs; throws nothing, returns an error text.
std::string convertArgs(const std::vector<ArgSpec>& specs, const std::vector<Token>& words, size_t first,
                        const std::string& what, Args& out);

// An expectation read from a line: what to test and with which arguments.
struct ParsedExpectation {
  const Expectation* e = nullptr;
  Args args;
  bool negated = false;
};
// Reads "[not] NAME ARGS..." from words[first..]; throws ScriptError with `where` first.
ParsedExpectation parseExpectation(const std::vector<Token>& words, size_t first, const std::string& where);

// Plays a script against a game: commands between frames, expectations checked at once.
class Runner {
 public:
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
  void fail(int line, const std::string& expected, const std::string& got);
  // A note about a command that could not act (no such object now); not a failure.
  void note(const std::string& text);
  const std::string& file() const { return file_; }
  int failures() const { return failures_; }
  int currentLine() const { return line_; }
  // Called with the text of every recorded command as it runs (replays).
  std::function<void(const std::string&)> onCommand;
  // Runs one line of the command language now (a replay's commands); throws ScriptError.
  void runLine(const std::string& text);

  // REF: CLASS.FIELD[N]/c/c... → the object it names (null when it names none).
  static std::string checkRef(const std::string& ref);
  GameObject* resolveRef(const std::string& ref);
  static std::optional<double> number(const std::string& s);
  static std::optional<int> integer(const std::string& s);
  static std::string quote(const std::string& s) { return "\"" + s + "\""; }
  static std::string format(double v);

 private:
  struct Line {
    int number = 0;
    std::string text;
    const Command* command = nullptr;
    ParsedExpectation expect;
    Args args;
  };
  Line parseLine(int number, const std::string& raw, bool& empty) const;
  void execute(const Line& l);

  Game& game_;
  std::string file_;
  std::vector<Line> lines_;
  int failures_ = 0;
  int line_ = 0;
};

}  // namespace tz
