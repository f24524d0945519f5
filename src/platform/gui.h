#pragma once
#include <string>
#include <vector>

namespace tz {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
};

// Text style of the immediate-mode pass.
struct GuiStyle {
  int fontSize = 0;  // 0: the default size
  Color textColor{};
  // A label of this width in pixels (0: as wide as its text), its text aligned in it
  // (0 left, 1 centre, 2 right): columns of a table line up.
  float width = 0;
  int align = 0;
};

// The immediate-mode drawing pass: screen areas, vertical and horizontal groups, labels.
class Gui {
 public:
  virtual ~Gui() = default;
  virtual void beginArea(Rect screenRect) = 0;
  virtual void endArea() = 0;
  virtual void beginVertical() = 0;
  virtual void endVertical() = 0;
  virtual void beginHorizontal() = 0;
  virtual void endHorizontal() = 0;
  virtual void label(const std::string& text, const GuiStyle& style) = 0;
  virtual int screenWidth() const = 0;
  virtual int screenHeight() const = 0;
  // Labels of the last completed pass (the runner's "expect gui").
  virtual const std::vector<std::string>& lastPassLabels() const = 0;
  virtual void beginPass() = 0;
  virtual void endPass() = 0;
};

// Records the labels of each pass; the desktop form also draws them.
class RecordingGui : public Gui {
 public:
  RecordingGui(int w = 1280, int h = 720) : w_(w), h_(h) {}
  void beginArea(Rect) override {}
  void endArea() override {}
  void beginVertical() override {}
  void endVertical() override {}
  void beginHorizontal() override {}
  void endHorizontal() override {}
  void label(const std::string& text, const GuiStyle&) override { current_.push_back(text); }
  int screenWidth() const override { return w_; }
  int screenHeight() const override { return h_; }
  void setScreenSize(int w, int h) {
    w_ = w;
    h_ = h;
  }
  const std::vector<std::string>& lastPassLabels() const override { return last_; }
  void beginPass() override { current_.clear(); }
  void endPass() override { last_.swap(current_); }

 private:
  int w_, h_;
  std::vector<std::string> current_, last_;
};

}  // namespace tz
