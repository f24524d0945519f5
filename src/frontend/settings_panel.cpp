#include "frontend/settings_panel.h"

#include <algorithm>

#include "audio/bgsoundscript.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "state/keys.h"
#include "state/platform_settings.h"

namespace tz {

static Registrar<SettingsPanel> reg("SettingsPanel");

namespace {

constexpr std::string_view kSoundRow = "Sound";
constexpr float kRowGap = 2, kColumnSide = 12;  // reference units, in one column

// Muted only at a stored 2: 3 plays, and 0 or 1 leave the sound as the menu found it.
bool soundMuted(const Prefs& p) { return p.get(keys::kSound) == 2; }

}  // namespace

void SettingsPanel::create() {
  card_ = nullptr;
  rowOffsets_.clear();
  oneColumn_ = false;
  if (alive(rows)) {
    if (GameObject* c = rows->parent()) card_ = c->getComponent<UiElement>();
    for (GameObject* row : rows->children())
      if (auto* el = row->getComponent<UiElement>()) rowOffsets_.emplace_back(el, el->offset);
  }
  if (card_) cardSize_ = card_->size;
  arrange();
  refresh();
}

void SettingsPanel::update() {
  arrange();
  if (alive(rows) && rows->activeInHierarchy()) refresh();
}

void SettingsPanel::arrange() {
  Gui& gui = world().gui();
  const bool oneColumn = gui.screenWidth() < gui.screenHeight();
  if (oneColumn == oneColumn_ || !card_ || rowOffsets_.empty()) return;
  oneColumn_ = oneColumn;
  if (!oneColumn) {
    for (auto& [el, offset] : rowOffsets_) el->offset = offset;
    card_->size = cardSize_;
    return;
  }
  // The card's margin below the rows stays as the scene has it; the rows follow one
  // another with a small gap, and narrower side margins leave the card room to grow.
  float left = rowOffsets_.front().second.x, top = rowOffsets_.front().second.y, bottom = 0, width = 0;
  for (auto& [el, offset] : rowOffsets_) {
    left = std::min(left, offset.x);
    top = std::min(top, offset.y);
    bottom = std::max(bottom, offset.y + el->size.y);
    width = std::max(width, el->size.x);
  }
  const float foot = cardSize_.y - bottom;
  left = std::min(left, kColumnSide);
  float y = top;
  for (auto& [el, offset] : rowOffsets_) {
    el->offset = vec2(left, y);
    y += el->size.y + kRowGap;
  }
  card_->size = vec2(2 * left + width, y - kRowGap + foot);
}

void SettingsPanel::refresh() const {
  if (!alive(rows)) return;
  const Prefs& p = world().prefs();
  for (GameObject* row : rows->children()) {
    auto* value = row->findChildPath("Value");
    Label* label = value ? value->getComponent<Label>() : nullptr;
    if (row->name == kSoundRow) {
      if (label) label->text = soundMuted(p) ? "OFF" : "ON";
      continue;
    }
    const SettingSpec* s = findSetting(row->name);
    if (!s) continue;
    const float v = settingValue(p, *s);
    if (label) label->text = settingText(*s, v);
    if (auto* bar = row->findChildPath("Bar"))
      if (auto* slider = bar->getComponent<Slider>()) {
        slider->minValue = s->min;
        slider->maxValue = s->max;
        slider->value = v;
      }
  }
}

void SettingsPanel::click() const {
  if (auto* s = Bgsoundscript::Instance()) s->clickSoundPlay();
}

void SettingsPanel::change(const std::string& arg) {
  std::string key = arg;
  int dir = 1;
  if (!key.empty() && (key.back() == '+' || key.back() == '-')) {
    dir = key.back() == '+' ? 1 : -1;
    key.pop_back();
  }
  Prefs& p = world().prefs();
  if (key == kSoundRow) {
    // The same effect as the menu's sound buttons, so the two stay in step.
    const bool mute = !soundMuted(p);
    world().audio().setPaused(mute);
    p.set(keys::kSound, mute ? 2 : 3);
  } else if (const SettingSpec* s = findSetting(key)) {
    stepSetting(p, *s, dir);
  }
  refresh();
  click();
}

void SettingsPanel::resetDefaults() {
  resetSettings(world().prefs());
  refresh();
  click();
}

}  // namespace tz
