#pragma once
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace tz {

class UiElement;

// The settings panel: one row per setting of state/platform_settings.h, each a child of
// `rows` named for its key with a "Value" label (and a "Bar" slider for amounts) that
// shows the stored value every frame while shown; its − and + buttons call `change` with the key
// and a sign. The row "Sound" is the menu's sound switch ("Sound" 2 off, 3 on).
// The scene lays the rows out in columns; on a portrait screen they stand in one column
// in the rows' parent card, which then grows with the screen's width (UiElement::fit).
class SettingsPanel : public Component {
 public:
  static void describe(auto& b) {
    b.field("rows", &SettingsPanel::rows)
        .op("change", &SettingsPanel::change)
        .op("resetDefaults", &SettingsPanel::resetDefaults);
  }
  GameObject* rows = nullptr;

  void create() override;
  void update() override;

  // "key+" or "key-" steps the setting; a bare key steps it up (toggles flip).
  void change(const std::string& arg);
  void resetDefaults();

 private:
  void refresh() const;
  void click() const;
  void arrange();

  // The scene's layout, to go back to when the screen turns wide again.
  UiElement* card_ = nullptr;
  vec2 cardSize_{0};
  std::vector<std::pair<UiElement*, vec2>> rowOffsets_;
  bool oneColumn_ = false;
};

}  // namespace tz
