// What the page calls in the game: a phone's keyboard types through a hidden text field
// on the page (the canvas cannot raise it), and its text comes in as SDL's own events.
#include <SDL.h>
#include <emscripten.h>

#include <cstring>
#include <initializer_list>

namespace {

void pushKey(SDL_Keycode key, SDL_Scancode code) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
  }
}

}  // namespace

extern "C" {

// True while a text field of the game has the focus.
EMSCRIPTEN_KEEPALIVE int tzWebTextActive() { return SDL_IsTextInputActive() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void tzWebText(const char* utf8) {
  if (!SDL_IsTextInputActive()) return;
  // An event holds a few characters at most; longer text comes in pieces, cut between
  // UTF-8 sequences.
  const size_t cap = sizeof(SDL_TextInputEvent::text) - 1;
  for (size_t n = std::strlen(utf8); n > 0;) {
    size_t take = n < cap ? n : cap;
    while (take < n && (static_cast<unsigned char>(utf8[take]) & 0xC0) == 0x80) --take;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::memcpy(e.text.text, utf8, take);
    SDL_PushEvent(&e);
    utf8 += take;
    n -= take;
  }
}

// 1: delete the character before the cursor; 2: enter.
EMSCRIPTEN_KEEPALIVE void tzWebKey(int what) {
  if (what == 1) pushKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
  if (what == 2) pushKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
}
}
