#pragma once
#include "engine/component.h"

namespace tz {

class Label;

// "CASH :" and the stored cash, refreshed every frame.
class totalCash : public Component {
 public:
  static void describe(auto& b) { b.field("cashtotal", &totalCash::cashTotal); }
  Label* cashTotal = nullptr;
  void update() override;
};

// The stored score as a bare number.
class ACHI : public Component {
 public:
  static void describe(auto& b) { b.field("achii", &ACHI::achievement); }
  Label* achievement = nullptr;
  void create() override { refresh(); }
  void update() override { refresh(); }

 private:
  void refresh();
};

}  // namespace tz
