#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <stb_image_write.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "backends/desktop/ad_overlay_draw.h"
#include "backends/desktop/desktop.h"
#include "backends/desktop/desktop_app.h"
#include "backends/desktop/desktop_audio.h"
#include "backends/desktop/desktop_input.h"
#include "backends/desktop/renderer.h"
#include "backends/desktop/ui_draw.h"
#include "backends/desktop/ui_hit_test.h"

namespace tz::desktop {

namespace {

using Clock = std::chrono::steady_clock;

// Frame order of the window:
//   pollEvents(): SDL events → input (keys, pointer, touch controls) and the retained
//     UI's presses, hit-tested on the last UI list drawn and sent as UI events (button
//     handlers run here, before the frame, like any input event); then the ImGui frame
//     opens.
//   world.frame(): the game's steps; its drawing pass emits ImGui windows; its render
//     hook hands drawFrame() the frame's lists: the 3D scene, then the retained UI under
//     and the touch controls over the pass's windows, and the ImGui draw data goes out.
//   present(): swap (vsync) and the real frame time.
class SdlPlatform : public Platform {
 public:
  SdlPlatform() : audio_(app_), gui_(fonts_), start_(Clock::now()) {}
  ~SdlPlatform() override;
  bool init(const Options& o, std::string& error);

  Audio& audio() override { return audio_; }
  Input& input() override { return input_; }
  App& app() override { return app_; }
  Gui& gui() override { return gui_; }
  int screenWidth() const override { return std::max(w_, 1); }
  int screenHeight() const override { return std::max(h_, 1); }
  void drawFrame(const RenderList& scene, const UiList& ui, AdOverlay* ads) override;
  void attach(const Attachment& a) override;
  bool pollEvents() override;
  bool inBackground() const override { return background_; }
  void setTouchControlsAlways(bool on) override { alwaysTouch_ = on; }
  double present() override;
  bool screenshot(const std::string& file) override;
  Figures figures() const override;

 private:
  void endImGuiFrame();
  void handlePointer(const SDL_Event& e);
  void setFocus(uint32_t id);
  void toBackground();
  void toForeground();
  void updateSize();
  void applyWindow(const WindowRequest& r);
  void toggleFullscreen();
  void setFullscreen(bool on);
  bool touchShown(const UiList& ui) const;

  DesktopApp app_;
  DesktopAudio audio_;
  DesktopInput input_;
  Fonts fonts_;
  DesktopGui gui_;
  std::unique_ptr<SceneRenderer> renderer_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  bool imgui_ = false, imguiGl_ = false;
  bool gles_ = false;
  Attachment attached_;
  long imguiGlAllocations_ = 0;
  bool isAttached_ = false;
  UiList ui_;                 // the last UI list drawn: what clicks land on
  AdOverlay* ads_ = nullptr;  // the last overlay drawn
  bool closed_ = false;
  bool frameOpen_ = false, rendered_ = false;
  bool background_ = false;
  bool alwaysTouch_ = false;
  bool paced_ = true;
  // The window settings last asked for: only a change is applied, so F11 and a resize
  // are not undone by the request of the frame before the game stored them.
  bool requested_ = false;
  WindowRequest lastRequest_;
  bool restoreSize_ = false;
  bool inPage_ = false;  // running in a browser page
  // After a switch to or from fullscreen the size settles for a while; those sizes are
  // not the player's window size.
  int settleFrames_ = 0;
  int windowedW_ = 0, windowedH_ = 0;  // opened at the default size: the remembered one may apply
  int frameCap_ = 0;
  Texture houseIcon_{"textures/logo.png"};  // the house ads' art
  std::vector<AdOverlayItem> adItems_;      // refilled each frame, its strings reused
  int w_ = 0, h_ = 0, fbW_ = 0, fbH_ = 0;
  UiPointer pointer_;
  uint32_t focus_ = 0;  // the text field with the keyboard, while it is in the list
  Clock::time_point start_, lastPoll_, lastPresent_;
  bool polledOnce_ = false, presentedOnce_ = false;
  double firstFrameMs_ = 0;
};

SdlPlatform::~SdlPlatform() {
  if (frameOpen_ && !rendered_) ImGui::EndFrame();
  if (imguiGl_) ImGui_ImplOpenGL3_Shutdown();
  if (imgui_) {
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  renderer_.reset();
  if (gl_) SDL_GL_DeleteContext(gl_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

bool SdlPlatform::init(const Options& o, std::string& error) {
  // The mouse drives the touch controls itself and must not come in again as a finger;
  // touches keep their mouse copies, which press UI buttons.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error =
        std::string("cannot open a window: ") + SDL_GetError() + "; use --headless to run without a display";
    return false;
  }
  // SDL falls back to an invisible offscreen driver when there is no display; a game
  // nobody can see would run forever, so that counts as no display unless asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
      !(asked && SDL_strcasecmp(asked, driver) == 0)) {
    error = "no display to open a window on; use --headless to run without one";
    return false;
  }
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // optional: no controllers without it

  const int w = std::clamp(o.width, 64, 16384), h = std::clamp(o.height, 64, 16384);
  auto tryContext = [&](bool es) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    window_ = SDL_CreateWindow("Target Zero", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return false;
    gl_ = SDL_GL_CreateContext(window_);
    if (gl_) return true;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return false;
  };
  // A browser has only ES (WebGL2): asking for a core context there gets one that
  // cannot compile the core shaders.
  inPage_ = SDL_strcmp(SDL_GetPlatform(), "Emscripten") == 0;
  if (!inPage_ && tryContext(false))
    gles_ = false;
  else if (tryContext(true))
    gles_ = true;
  else {
    error = std::string("cannot open a window with OpenGL 3.3 or ES 3.0: ") + SDL_GetError() +
            "; use --headless to run without a display";
    return false;
  }
  SDL_GL_MakeCurrent(window_, gl_);
  SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
  paced_ = o.vsync;
  restoreSize_ = o.width == Options{}.width && o.height == Options{}.height;
  SDL_SetWindowMinimumSize(window_, 160, 90);

  renderer_ = std::make_unique<SceneRenderer>(gles_);
  if (!renderer_->init(error)) {
    error = "cannot set up the renderer: " + error;
    return false;
  }

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  imgui_ = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
  if (!ImGui_ImplOpenGL3_Init(gles_ ? "#version 300 es" : "#version 330 core")) {
    error = "cannot set up the UI renderer";
    return false;
  }
  imguiGl_ = true;
  ImGui::GetStyle().AntiAliasedFill = true;
  SDL_StopTextInput();  // on only while a text field has the focus
#ifdef __EMSCRIPTEN__
  // A page on a touch screen starts with the touch controls and their texts, as a phone's
  // player expects; keys, a mouse or a pad put them away as on the desktop.
  if (EM_ASM_INT({ return navigator.maxTouchPoints > 0; })) input_.startWithTouch();
#endif
  // A page opens the audio device after its first frame: the browser holds it suspended
  // until the first touch anyway, and opening it was a large share of the page's start.
  if (!inPage_) audio_.open();
  updateSize();
  return true;
}

void SdlPlatform::attach(const Attachment& a) {
  attached_ = a;
  renderer_->allocationCount = a.allocations;
  isAttached_ = true;
  audio_.setAssetRoot(a.assetRoot);
  renderer_->setAssets(a.assetRoot, app_);
  if (!fonts_.build(a.assetRoot, h_)) app_.log("ui: no font file found, using the built-in one");
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
}

void SdlPlatform::updateSize() {
  SDL_GetWindowSize(window_, &w_, &h_);
  SDL_GL_GetDrawableSize(window_, &fbW_, &fbH_);
  gui_.setScreenSize(std::max(w_, 1), std::max(h_, 1));
  input_.setScreen(std::max(w_, 1), std::max(h_, 1));
}

void SdlPlatform::setFocus(uint32_t id) {
  if (id == focus_) return;
  focus_ = id;
  pointer_.focused = id;
  if (id)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void SdlPlatform::toBackground() {
  if (background_) return;
  background_ = true;
  audio_.setSystemPaused(true);
  // A phone may end a backgrounded app without warning: persist now.
  if (attached_.persist) attached_.persist();
}

void SdlPlatform::toForeground() {
  if (!background_) return;
  background_ = false;
  audio_.setSystemPaused(false);  // the game's own pause (sound setting) still holds
  input_.markCameBack();
}

void SdlPlatform::handlePointer(const SDL_Event& e) {
  // Mouse button events, from the mouse or copied from the first finger.
  if (e.button.button != SDL_BUTTON_LEFT) return;
  const float x = float(e.button.x), y = float(e.button.y);
  if (ads_ && ads_->fullScreenShowing()) {
    // A full-screen ad takes every press; only its own buttons act.
    if (e.type == SDL_MOUSEBUTTONUP) {
      std::string id = overlayButtonAt(ads_->overlay(), w_, h_, x, y);
      if (!id.empty()) ads_->pressOverlayButton(id);
    }
    pointer_.pressed = 0;
    return;
  }
  if (input_.onTouchControl(x, y)) return;
  // A captured cursor points at nothing: its presses only aim.
  if (input_.captured() && e.button.which != SDL_TOUCH_MOUSEID) return;
  const UiItem* hit = hitTest(ui_, x, y);
  if (e.type == SDL_MOUSEBUTTONDOWN) {
    pointer_.pressed = hit ? hit->id : 0;
    setFocus(hit && hit->kind == UiItem::Kind::TextField ? hit->id : 0);
  } else {
    if (hit && hit->id == pointer_.pressed && hit->kind == UiItem::Kind::Button && attached_.uiEvents)
      attached_.uiEvents->press(hit->id);
    pointer_.pressed = 0;
  }
}

bool SdlPlatform::pollEvents() {
  if (frameOpen_ && !rendered_) endImGuiFrame();
  updateSize();
  // The focused field may have gone with its object since the last frame.
  if (focus_ &&
      std::none_of(ui_.items.begin(), ui_.items.end(), [&](const UiItem& n) { return n.id == focus_; }))
    setFocus(0);
  input_.beginFrame();
  if (settleFrames_ > 0) --settleFrames_;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    switch (e.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            closed_ = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            toBackground();
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
            toForeground();
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            updateSize();
            if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) && settleFrames_ == 0 &&
                attached_.uiEvents)
              attached_.uiEvents->windowChanged(false, w_, h_);
            break;
          default:
            break;
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        toBackground();
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        toForeground();
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        handlePointer(e);
        break;
      case SDL_TEXTINPUT:
        if (focus_ && attached_.uiEvents) attached_.uiEvents->type(focus_, e.text.text);
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat) {
          toggleFullscreen();
          break;
        }
        if (focus_) {
          auto k = e.key.keysym.scancode;
          if (k == SDL_SCANCODE_BACKSPACE && attached_.uiEvents) attached_.uiEvents->backspace(focus_);
          if (k == SDL_SCANCODE_RETURN || k == SDL_SCANCODE_KP_ENTER || k == SDL_SCANCODE_ESCAPE) setFocus(0);
        }
        break;
      default:
        break;
    }
    bool overUi = false;
    if (e.type == SDL_MOUSEBUTTONDOWN && !input_.captured())
      overUi =
          hitTest(ui_, float(e.button.x), float(e.button.y)) != nullptr || ImGui::GetIO().WantCaptureMouse;
    input_.handle(e, overUi, focus_ != 0);
  }
  if (closed_) app_.quit();

  auto now = Clock::now();
  float dt = polledOnce_ ? std::chrono::duration<float>(now - lastPoll_).count() : 1.0f / 60;
  lastPoll_ = now;
  polledOnce_ = true;
  input_.endFrame(std::clamp(dt, 0.0f, 0.25f));

  if (isAttached_ && fonts_.needsRebuild(h_)) {
    fonts_.build(attached_.assetRoot, h_);
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  frameOpen_ = true;
  rendered_ = false;
  gui_.setFrameOpen(true);
  return !closed_ && !app_.quitRequested();
}

void SdlPlatform::endImGuiFrame() {
  gui_.setFrameOpen(false);
  ImGui::Render();
  glViewport(0, 0, fbW_, fbH_);
  const long a0 = attached_.allocations ? attached_.allocations() : 0;
  if (fbW_ > 0 && fbH_ > 0) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (attached_.allocations) imguiGlAllocations_ += attached_.allocations() - a0;
  rendered_ = true;
}

void SdlPlatform::drawFrame(const RenderList& scene, const UiList& ui, AdOverlay* ads) {
  ui_ = ui;
  ads_ = ads;
  if (!frameOpen_ || rendered_) return;
  renderer_->draw(scene, fbW_, fbH_);
  audio_.setListener(renderer_->cameraPosition());
  audio_.setListenerRight(renderer_->cameraRight());

  if (ui.hasWindowRequest) applyWindow(ui.window);
  // ui.touchControls: the scene is in play (no panel up). The on-screen controls show
  // as the touch setting says (auto: while a finger is the last device used); the cursor is
  // captured for mouse look while in play with nothing else wanting it.
  input_.setTouchVisible(touchShown(ui));
  // Buttons meant for a finger go with the on-screen controls, from drawing and presses.
  if (!input_.touchVisible()) std::erase_if(ui_.items, [](const UiItem& it) { return it.touchOnly; });
  const bool capture = ui.touchControls && !input_.touchVisible() && !background_ && !focus_ &&
                       !(ads && ads->fullScreenShowing());
  if (capture != input_.captured()) {
    SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE);
    input_.setCaptured(capture);
  }
  int mx = -1, my = -1;
  SDL_GetMouseState(&mx, &my);
  pointer_.x = float(mx), pointer_.y = float(my);
  drawRetainedUi(ImGui::GetBackgroundDrawList(), *renderer_, fonts_, ui_, pointer_);
  if (input_.touchVisible()) drawTouchControls(ImGui::GetForegroundDrawList(), fonts_, input_);
  bool adBlocks = false;
  if (ads) {
    HouseAd house;
    house.icon = renderer_->texture(&houseIcon_);
    ads->fillOverlay(adItems_);
    drawAdOverlay(ImGui::GetForegroundDrawList(), fonts_, house, adItems_, w_, h_);
    adBlocks = ads->fullScreenShowing();
  }
  input_.setBlocked(adBlocks);
  endImGuiFrame();
}

void SdlPlatform::setFullscreen(bool on) {
  // In a browser the page owns the canvas' size and goes full screen on a touch; a request
  // from here, outside a gesture, would fail and leave the canvas with no size.
  if (inPage_) return;
  if (bool(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == on) return;
  if (on) SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!on && windowedW_ > 0 && windowedH_ > 0) SDL_SetWindowSize(window_, windowedW_, windowedH_);
  settleFrames_ = 30;
  updateSize();
}

void SdlPlatform::toggleFullscreen() {
  const bool on = !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
  setFullscreen(on);
  if (attached_.uiEvents) attached_.uiEvents->windowChanged(on, w_, h_);
}

void SdlPlatform::applyWindow(const WindowRequest& r) {
  const bool first = !requested_;
  if (first && restoreSize_ && !r.fullscreen && r.windowW >= 160 && r.windowH >= 90 &&
      (r.windowW != w_ || r.windowH != h_)) {
    SDL_SetWindowSize(window_, std::min(r.windowW, 16384), std::min(r.windowH, 16384));
    updateSize();
  }
  if (first || r.fullscreen != lastRequest_.fullscreen) setFullscreen(r.fullscreen);
  if (first || r.vsync != lastRequest_.vsync) {
    SDL_GL_SetSwapInterval(r.vsync ? 1 : 0);
    paced_ = r.vsync;
  }
  frameCap_ = r.frameCap;
  renderer_->setShadows(r.shadows);
  renderer_->setRenderScale(r.renderScale);
  lastRequest_ = r;
  requested_ = true;
}

bool SdlPlatform::touchShown(const UiList& ui) const {
  return touchControlsShown(ui, input_.lastUsed() == InputKind::Touch, alwaysTouch_);
}

double SdlPlatform::present() {
  if (frameOpen_ && !rendered_) {
    // No world drew this frame: keep the window clean.
    glViewport(0, 0, fbW_, fbH_);
    glClearColor(0.08f, 0.09f, 0.11f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    endImGuiFrame();
  }
  frameOpen_ = false;
  SDL_GL_SwapWindow(window_);
  // A minimised window swaps without waiting: do not spin.
  if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) SDL_Delay(15);
  auto now = Clock::now();
  if (!paced_ && frameCap_ > 0 && presentedOnce_) {
    auto due = lastPresent_ +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / frameCap_));
    if (now < due) {
      std::this_thread::sleep_until(due);
      now = Clock::now();
    }
  }
  if (paced_ && presentedOnce_) {
    // Where the swap does not wait for the display (no vsync: virtual X servers, some
    // drivers), hold the frame to the display's rate instead of spinning.
    SDL_DisplayMode mode;
    int hz = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    auto due =
        lastPresent_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
    if (now < due) {
      std::this_thread::sleep_until(due);
      now = Clock::now();
    }
  }
  if (!presentedOnce_) {
    firstFrameMs_ = std::chrono::duration<double, std::milli>(now - start_).count();
    presentedOnce_ = true;
    if (inPage_) audio_.open();
    lastPresent_ = now;
    return 1.0 / 60;
  }
  double dt = std::chrono::duration<double>(now - lastPresent_).count();
  lastPresent_ = now;
  return dt;
}

bool SdlPlatform::screenshot(const std::string& file) {
  if (fbW_ <= 0 || fbH_ <= 0) return false;
  // The back buffer is undefined after a swap: draw the last frame again, from its
  // prepared scene and the UI's draw data.
  renderer_->redraw(fbW_, fbH_);
  glViewport(0, 0, fbW_, fbH_);
  if (ImDrawData* d = ImGui::GetDrawData(); d && d->Valid) ImGui_ImplOpenGL3_RenderDrawData(d);
  glFinish();
  std::vector<unsigned char> px(size_t(fbW_) * size_t(fbH_) * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, fbW_, fbH_, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  stbi_flip_vertically_on_write(1);
  return stbi_write_png(file.c_str(), fbW_, fbH_, 3, px.data(), fbW_ * 3) != 0;
}

Platform::Figures SdlPlatform::figures() const {
  Figures f;
  f.rendererMs = renderer_->stats().cpuMs;
  f.rendererPrepMs = renderer_->stats().prepMs;
  f.objects = renderer_->stats().objects;
  f.firstFrameMs = firstFrameMs_;
  f.glAllocations = renderer_->stats().glAllocations + imguiGlAllocations_;
  return f;
}

}  // namespace

std::unique_ptr<Platform> Platform::open(const Options& o, std::string& error) {
  auto p = std::make_unique<SdlPlatform>();
  if (!p->init(o, error)) return nullptr;
  return p;
}

}  // namespace tz::desktop
