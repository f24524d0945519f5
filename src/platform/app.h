#pragma once
#include <string>
#include <vector>

namespace tz {

// The application: quit, open a web address, the platform log (information level).
class App {
 public:
  virtual ~App() = default;
  virtual void quit() = 0;
  virtual bool quitRequested() const = 0;
  virtual void openUrl(const std::string& url) = 0;
  virtual void log(const std::string& line) = 0;
  // A line that tells of something wrong (a damaged store, bad scene data): logged like
  // any other, and also shown where a run has no window (headless: stderr).
  virtual void warn(const std::string& line) { log(line); }
  // Everything logged and opened this run, for the dump and the runner.
  virtual const std::vector<std::string>& logLines() const = 0;
  virtual const std::vector<std::string>& openedUrls() const = 0;
};

// Keeps the record; backends add the real effect.
class RecordingApp : public App {
 public:
  void quit() override { quit_ = true; }
  bool quitRequested() const override { return quit_; }
  void openUrl(const std::string& url) override { opened_.push_back(url); }
  void log(const std::string& line) override { log_.push_back(line); }
  const std::vector<std::string>& logLines() const override { return log_; }
  const std::vector<std::string>& openedUrls() const override { return opened_; }

 private:
  bool quit_ = false;
  std::vector<std::string> log_, opened_;
};

}  // namespace tz
