#include "app/input_seat.h"

namespace tz {

float InputSeat::live(const std::string& name, Read how) const {
  auto get = [&](const Input& in) { return how == Read::Raw ? in.axisRaw(name) : in.axis(name); };
  if (by_) return get(*by_);
  // A held control that is not at rest wins over the devices, as a second keyboard would.
  const float h = held_.axis(name);
  // Zero means the held control is at rest, so the devices are asked; without devices that zero is
  // the answer.
  if (h != 0 || !devices_) return h;
  return get(*devices_);
}

float InputSeat::axis(const std::string& name) const {
  if (tape_ && tape_->replaying()) return tape_->read('a', name, 0);
  const float v = live(name, Read::Axis);
  return tape_ ? tape_->read('a', name, v) : v;
}

float InputSeat::axisRaw(const std::string& name) const {
  if (tape_ && tape_->replaying()) return tape_->read('r', name, 0);
  const float v = live(name, Read::Raw);
  return tape_ ? tape_->read('r', name, v) : v;
}

bool InputSeat::backPressed() const {
  static const std::string kNone;
  if (backSwallowed_) return false;
  if (tape_ && tape_->replaying()) return tape_->read('b', kNone, 0) != 0;
  const bool v = held_.backPressed() || (devices_ && devices_->backPressed());
  return tape_ ? tape_->read('b', kNone, v ? 1.0f : 0.0f) != 0 : v;
}

bool InputSeat::cameBack() const {
  static const std::string kNone;
  if (tape_ && tape_->replaying()) return tape_->read('w', kNone, 0) != 0;
  const bool v = held_.cameBack() || (devices_ && devices_->cameBack());
  return tape_ ? tape_->read('w', kNone, v ? 1.0f : 0.0f) != 0 : v;
}

float InputSeat::lookX() const {
  static const std::string kNone;
  if (tape_ && tape_->replaying()) return tape_->read('x', kNone, 0);
  // Look movements add up, unlike axes: 2 held and 3 from the devices give 5. A driver replaces
  // both.
  const float v = by_ ? by_->lookX() : held_.lookX() + (devices_ ? devices_->lookX() : 0.0f);
  return tape_ ? tape_->read('x', kNone, v) : v;
}

float InputSeat::lookY() const {
  static const std::string kNone;
  if (tape_ && tape_->replaying()) return tape_->read('y', kNone, 0);
  const float v = by_ ? by_->lookY() : held_.lookY() + (devices_ ? devices_->lookY() : 0.0f);
  return tape_ ? tape_->read('y', kNone, v) : v;
}

}  // namespace tz
