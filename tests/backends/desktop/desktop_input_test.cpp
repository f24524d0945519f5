// The desktop input mapping: keys, mouse, on-screen touch controls and the back key
// all reach the named axes, with the movement axes smoothed.
#ifdef TZ_TEST_WINDOW
#include "backends/desktop/desktop_input.h"

#include <gtest/gtest.h>

namespace {

using tz::desktop::DesktopInput;

SDL_Event key(SDL_Scancode sc, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = sc;
  e.key.repeat = repeat;
  return e;
}

SDL_Event mouse(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, float w = 1280, float h = 720) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x / w;
  e.tfinger.y = y / h;
  return e;
}

struct Frames {
  DesktopInput in;
  Frames() { in.setScreen(1280, 720); }
  // One frame with these events.
  void frame(std::initializer_list<SDL_Event> events = {}, bool overUi = false, bool typing = false) {
    in.beginFrame();
    for (auto& e : events) in.handle(e, overUi, typing);
    in.endFrame(1.0f / 60);
  }
};

TEST(DesktopInput, KeysGiveSmoothedMovementAndHeldButtons) {
  Frames f;
  f.frame({key(SDL_SCANCODE_D, true), key(SDL_SCANCODE_UP, true), key(SDL_SCANCODE_LSHIFT, true)});
  for (int i = 0; i < 9; ++i) f.frame();
  EXPECT_NEAR(f.in.axis("Horizontal"), 0.5f, 1e-4f);
  EXPECT_NEAR(f.in.axis("Vertical"), 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(f.in.axisRaw("Horizontal"), 1);
  EXPECT_FLOAT_EQ(f.in.axis("Sprint"), 1);
  // Reversal snaps through 0.
  f.frame({key(SDL_SCANCODE_D, false), key(SDL_SCANCODE_A, true)});
  EXPECT_NEAR(f.in.axis("Horizontal"), -0.05f, 1e-4f);
  // Typing into a field does not move the player.
  f.frame({key(SDL_SCANCODE_A, false), key(SDL_SCANCODE_E, true)}, false, true);
  EXPECT_FLOAT_EQ(f.in.axis("Pick"), 0);
  f.frame({key(SDL_SCANCODE_E, true)});
  EXPECT_FLOAT_EQ(f.in.axis("Pick"), 1);
}

SDL_Event pad(SDL_GameControllerButton b, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.button = Uint8(b);
  return e;
}

// A press that goes down and up between two frames counts for the next frame only.
TEST(DesktopInput, PressesShorterThanAFrameAreLatchedForOneFrame) {
  const auto l = tz::desktop::TouchLayout::forScreen(1280, 720);
  struct Case {
    const char* name;
    const char* control;
    SDL_Event down, up;
  } cases[] = {
      {"key E", "Pick", key(SDL_SCANCODE_E, true), key(SDL_SCANCODE_E, false)},
      {"right button", "Shoulder", mouse(true, 600, 300, SDL_BUTTON_RIGHT),
       mouse(false, 600, 300, SDL_BUTTON_RIGHT)},
      {"left button", "Aim", mouse(true, 600, 300), mouse(false, 600, 300)},
      {"pad A", "Pick", pad(SDL_CONTROLLER_BUTTON_A, true), pad(SDL_CONTROLLER_BUTTON_A, false)},
      {"touch FIRE", "Fire1", finger(SDL_FINGERDOWN, 1, l.fire.x, l.fire.y),
       finger(SDL_FINGERUP, 1, l.fire.x, l.fire.y)},
  };
  for (auto& c : cases) {
    Frames f;
    f.in.setTouchVisible(true);
    f.frame({c.down, c.up});
    EXPECT_FLOAT_EQ(f.in.axis(c.control), 1) << c.name;
    EXPECT_FLOAT_EQ(f.in.axisRaw(c.control), 1) << c.name;
    f.frame();
    EXPECT_FLOAT_EQ(f.in.axis(c.control), 0) << c.name << ": latched for one frame only";
  }
  // A left press on the UI is not a shot, however short.
  Frames f;
  f.frame({mouse(true, 600, 300), mouse(false, 600, 300)}, /*overUi=*/true);
  EXPECT_FLOAT_EQ(f.in.axis("Aim"), 0);
}

TEST(DesktopInput, BackKeyIsDownForOneFrameAndIgnoresRepeats) {
  for (auto sc : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_AC_BACK}) {
    Frames f;
    f.frame({key(sc, true)});
    EXPECT_TRUE(f.in.backPressed());
    f.frame({key(sc, true, true)});  // held: key repeat
    EXPECT_FALSE(f.in.backPressed());
    f.frame({key(sc, false)});
    EXPECT_FALSE(f.in.backPressed());
  }
}

// Aiming fires: the left button aims, away from the UI only; the fire control is not on
// the mouse (held, it would block the next shot). The right button swaps the shoulder.
TEST(DesktopInput, LeftButtonAimsAwayFromUiAndRightButtonSwapsTheShoulder) {
  Frames f;
  f.frame({mouse(true, 600, 300)}, /*overUi=*/true);
  EXPECT_FLOAT_EQ(f.in.axis("Aim"), 0) << "a press on a button does not shoot";
  f.frame({mouse(false, 600, 300)});
  f.frame({mouse(true, 600, 300), mouse(true, 600, 300, SDL_BUTTON_RIGHT)});
  EXPECT_FLOAT_EQ(f.in.axis("Aim"), 1);
  EXPECT_FLOAT_EQ(f.in.axis("Shoulder"), 1);
  EXPECT_FLOAT_EQ(f.in.axis("Fire1"), 0);
  f.frame({mouse(false, 600, 300), mouse(false, 600, 300, SDL_BUTTON_RIGHT)});
  EXPECT_FLOAT_EQ(f.in.axis("Aim"), 0);
  EXPECT_FLOAT_EQ(f.in.axis("Shoulder"), 0);
}

SDL_Event motion(int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

// Captured in play, any motion turns the view, no button needed; free, it only points.
TEST(DesktopInput, MouseLooksWhileCapturedOnly) {
  Frames f;
  f.frame({motion(30, -10)});
  EXPECT_FLOAT_EQ(f.in.lookX(), 0);
  EXPECT_FLOAT_EQ(f.in.lookY(), 0);
  f.in.setCaptured(true);
  f.frame({motion(30, -10), motion(10, 0)});
  EXPECT_GT(f.in.lookX(), 0);
  EXPECT_GT(f.in.lookY(), 0) << "moving the mouse up looks up";
  EXPECT_FLOAT_EQ(f.in.lookX() / f.in.lookY(), 4);
  f.frame();
  EXPECT_FLOAT_EQ(f.in.lookX(), 0) << "a frame without motion turns nothing";
}

TEST(DesktopInput, TouchControlsDriveTheSameAxesOnlyWhenShown) {
  Frames f;
  auto l = f.in.touchLayout();
  f.frame({finger(SDL_FINGERDOWN, 1, l.fire.x, l.fire.y)});
  EXPECT_FLOAT_EQ(f.in.axis("Fire1"), 0) << "hidden controls take no touches";
  f.frame({finger(SDL_FINGERUP, 1, l.fire.x, l.fire.y)});

  f.in.setTouchVisible(true);
  // Two fingers at once: the stick pushed fully right and up-right, fire held.
  f.frame({finger(SDL_FINGERDOWN, 1, l.stick.x, l.stick.y), finger(SDL_FINGERDOWN, 2, l.fire.x, l.fire.y),
           finger(SDL_FINGERMOTION, 1, l.stick.x + l.stick.r * 2, l.stick.y)});
  EXPECT_FLOAT_EQ(f.in.axis("Horizontal"), 1) << "analog input is not smoothed";
  EXPECT_FLOAT_EQ(f.in.axis("Fire1"), 1);
  EXPECT_FLOAT_EQ(f.in.axis("Aim"), 0);
  f.frame({finger(SDL_FINGERUP, 2, l.fire.x, l.fire.y), finger(SDL_FINGERDOWN, 3, l.aim.x, l.aim.y)});
  EXPECT_FLOAT_EQ(f.in.axis("Fire1"), 0);
  EXPECT_FLOAT_EQ(f.in.axis("Aim"), 1);
  EXPECT_TRUE(f.in.touchUsed());
  // The mouse works the controls too.
  f.frame({finger(SDL_FINGERUP, 3, 0, 0), mouse(true, int(l.fire.x), int(l.fire.y))});
  EXPECT_FLOAT_EQ(f.in.axis("Fire1"), 1);
  // A drag on the right half looks around (degrees, y up).
  SDL_Event drag = finger(SDL_FINGERMOTION, 5, 900, 300);
  drag.tfinger.dx = 10 / 1280.0f;
  drag.tfinger.dy = -4 / 720.0f;
  f.frame({finger(SDL_FINGERDOWN, 5, 900, 300), drag});
  EXPECT_GT(f.in.lookX(), 0);
  EXPECT_GT(f.in.lookY(), 0);
  // A full-screen ad takes it all.
  f.in.setBlocked(true);
  f.frame();
  EXPECT_FLOAT_EQ(f.in.axis("Horizontal"), 0);
  EXPECT_FLOAT_EQ(f.in.axis("Pick"), 0);
}

}  // namespace
#endif
