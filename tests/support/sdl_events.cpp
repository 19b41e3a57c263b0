// Window-system events for the window host's tests, queued through SDL.
#include "support/sdl_events.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace testing_support {

namespace {

struct NamedKey {
    std::string_view name;
    SDL_Keycode sym;
};
// Names longer than one character are looked up here; a single character is turned into its key
// code directly and never reaches this table.
constexpr NamedKey kNamedKeys[] = {
    {"space", SDLK_SPACE}, {"esc", SDLK_ESCAPE}, {"enter", SDLK_RETURN}, {"kpenter", SDLK_KP_ENTER},
    {"backspace", SDLK_BACKSPACE}, {"tab", SDLK_TAB}, {"left", SDLK_LEFT}, {"right", SDLK_RIGHT},
    {"up", SDLK_UP}, {"down", SDLK_DOWN}, {"home", SDLK_HOME}, {"end", SDLK_END},
    {"pgup", SDLK_PAGEUP}, {"pgdn", SDLK_PAGEDOWN}, {"ins", SDLK_INSERT}, {"del", SDLK_DELETE},
    {"f1", SDLK_F1}, {"f2", SDLK_F2}, {"f3", SDLK_F3}, {"f4", SDLK_F4}, {"f5", SDLK_F5},
    {"f6", SDLK_F6}, {"f7", SDLK_F7}, {"f8", SDLK_F8}, {"f9", SDLK_F9}, {"f10", SDLK_F10},
    {"f11", SDLK_F11}, {"f12", SDLK_F12}, {"pause", SDLK_PAUSE},
    {"kp0", SDLK_KP_0}, {"kp1", SDLK_KP_1}, {"kp2", SDLK_KP_2}, {"kp3", SDLK_KP_3}, {"kp4", SDLK_KP_4},
    {"kp5", SDLK_KP_5}, {"kp6", SDLK_KP_6}, {"kp7", SDLK_KP_7}, {"kp8", SDLK_KP_8}, {"kp9", SDLK_KP_9},
    {"kpperiod", SDLK_KP_PERIOD},
};

constexpr std::size_t kMaxVirtualPads = 8;
// The index is the pad number handed to the tests, and null marks a free slot. SDL's own device
// indices would not do, as they can shift when a device goes away.
std::array<SDL_Joystick*, kMaxVirtualPads> virtualPads{};

// Gives null for a number out of range as well as for an empty slot, so callers need just one
// check.
SDL_Joystick* virtualPad(int pad) {
    if (pad < 0 || pad >= static_cast<int>(kMaxVirtualPads)) return nullptr;
    return virtualPads[static_cast<std::size_t>(pad)];
}

}  // namespace

// Queues the key press first and its text second, the order in which typing delivers them. An
// empty keyName queues text alone, while "close" and "focus-lost" ignore the other arguments.
// False means something was not queued; a key already pushed stays in the queue if its text then
// fails.
bool postSyntheticKeyPress(std::string_view keyName, std::string_view text, bool alt, bool repeat, bool ctrl,
                           bool numLock) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    SDL_Event e{};
    if (keyName == "close") {
        e.type = SDL_QUIT;
        // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a
        // negative number on error, so only 1 counts as success.
        return SDL_PushEvent(&e) == 1;
    }
    if (keyName == "focus-lost") {
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        return SDL_PushEvent(&e) == 1;
    }
    if (!keyName.empty()) {
        SDL_Keycode sym = SDLK_UNKNOWN;
        if (keyName.size() == 1) {
            const auto c = static_cast<unsigned char>(keyName[0]);
            // SDL names letter keys by their lower case code, so "A" and "a" give the same key,
            // and no Shift is set. The cast to unsigned char above keeps bytes over 127 from
            // turning negative.
            sym = (c >= 'A' && c <= 'Z') ? static_cast<SDL_Keycode>(c - 'A' + 'a') : static_cast<SDL_Keycode>(c);
        } else {
            for (const NamedKey& k : kNamedKeys) {
                if (k.name == keyName) sym = k.sym;
            }
        }
        if (sym == SDLK_UNKNOWN) return false;
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        // The modifiers travel in this event only; SDL's own keyboard state does not change.
        e.key.keysym.mod = static_cast<Uint16>((numLock ? KMOD_NUM : KMOD_NONE) | (alt ? KMOD_LALT : KMOD_NONE) |
                                               (ctrl ? KMOD_LCTRL : KMOD_NONE));
        if (SDL_PushEvent(&e) != 1) return false;
    }
    if (!text.empty()) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        // SDL's text field has a fixed size, so longer text is cut to leave room for the
        // terminating zero.
        const std::size_t n = std::min(text.size(), sizeof t.text.text - 1);
        std::memcpy(t.text.text, text.data(), n);
        t.text.text[n] = '\0';
        if (SDL_PushEvent(&t) != 1) return false;
    }
    return true;
}

// With no buffer to fill, SDL just counts the queued events and removes none. An error, reported
// as a negative number, counts as 0.
std::size_t pendingEvents() {
    const int n = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    return n > 0 ? static_cast<std::size_t>(n) : 0u;
}

bool windowPicture(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    SDL_Window* window = nullptr;
    // SDL numbers windows upwards from 1, so this finds the lowest live window among the first 63
    // numbers.
    for (Uint32 id = 1; id < 64 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
    if (window == nullptr) return false;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return false;
    const Uint32 format = surface->format->format;
    // Both accepted formats keep red, green and blue in the low 24 bits of a 32-bit pixel. The
    // mask below drops the top byte, so 0xFF102030 is returned as 0x102030. On any failure the
    // output arguments stay untouched.
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) return false;
    width = surface->w;
    height = surface->h;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // The pitch is in bytes and may exceed the width times four, so each row is found by byte
        // offset before the cast.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                          static_cast<std::ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y * width + x)] = row[x] & 0xFFFFFFu;
    }
    return true;
}

// Returns the lowest free slot as the pad number, or -1 when the controller subsystem is not
// running, all slots are taken or SDL refuses. A number is reused after its pad is detached.
int attachVirtualPad() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return -1;
    std::size_t slot = 0;
    while (slot < kMaxVirtualPads && virtualPads[slot] != nullptr) ++slot;
    if (slot == kMaxVirtualPads) return -1;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = static_cast<Uint16>(platform::PadButton::count);
    // One bit for each button and axis present, starting at bit 0: six axes, for instance, give
    // 0x3F.
    desc.button_mask = (1u << desc.nbuttons) - 1u;
    desc.axis_mask = (1u << desc.naxes) - 1u;
    desc.name = "zarn3d test pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    if (device < 0) return -1;
    virtualPads[slot] = SDL_JoystickOpen(device);
    return virtualPads[slot] != nullptr ? static_cast<int>(slot) : -1;
}

// The enum's value serves directly as SDL's button index, so the order of PadButton matters. SDL
// applies the new state at its next joystick update, not at once.
bool setVirtualPadButton(int pad, platform::PadButton button, bool down) {
    SDL_Joystick* js = virtualPad(pad);
    return js != nullptr &&
           SDL_JoystickSetVirtualButton(js, static_cast<int>(button), down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool setVirtualPadStick(int pad, float x, float y) {
    SDL_Joystick* js = virtualPad(pad);
    // Clamping first keeps the product within 16 bits. The cast truncates towards zero: 0.5
    // becomes 16383, and -1 becomes -32767.
    auto raw = [](float v) { return static_cast<Sint16>(std::clamp(v, -1.0f, 1.0f) * 32767.0f); };
    return js != nullptr && SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTX, raw(x)) == 0 &&
           SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTY, raw(y)) == 0;
}

bool detachVirtualPad(int pad) {
    SDL_Joystick* js = virtualPad(pad);
    if (js == nullptr) return false;
    // The instance id has to be read while the joystick is still open. It stays the same for the
    // life of the device, whereas SDL_JoystickDetachVirtual wants the current device index, which
    // the loop below looks up from it.
    const SDL_JoystickID instance = SDL_JoystickInstanceID(js);
    SDL_JoystickClose(js);
    virtualPads[static_cast<std::size_t>(pad)] = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) return SDL_JoystickDetachVirtual(i) == 0;
    }
    return false;
}

}  // namespace testing_support
