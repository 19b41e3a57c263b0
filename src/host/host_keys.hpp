// The keys every host reports to the host core, one list for all of them: a host turns its
// own key codes into these, the host core decides what each one does (a host action or a
// game key). The page's codes are generated from this list (tools/keycodes.cpp).
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Codes below 0x80 are the ASCII character the key is labelled with (letters in lower
// case, as the key reads without Shift); the named keys follow. The third column is the
// browser's KeyboardEvent.key for the key.
#define ZARN3D_HOST_KEYS(X)                               \
    X(esc, 0x100, "Escape") X(enter, 0x101, "Enter")      \
    X(backspace, 0x102, "Backspace") X(tab, 0x103, "Tab") \
    X(up, 0x104, "ArrowUp") X(down, 0x105, "ArrowDown")   \
    X(left, 0x106, "ArrowLeft") X(right, 0x107, "ArrowRight") \
    X(home, 0x108, "Home") X(end, 0x109, "End")           \
    X(pgup, 0x10A, "PageUp") X(pgdn, 0x10B, "PageDown")   \
    X(ins, 0x10C, "Insert") X(del, 0x10D, "Delete")       \
    X(f1, 0x110, "F1") X(f2, 0x111, "F2") X(f3, 0x112, "F3") X(f4, 0x113, "F4") \
    X(f5, 0x114, "F5") X(f6, 0x115, "F6") X(f7, 0x116, "F7") X(f8, 0x117, "F8") \
    X(f9, 0x118, "F9") X(f10, 0x119, "F10") X(f11, 0x11A, "F11") X(f12, 0x11B, "F12") \
    X(pause, 0x120, "Pause")

enum class HostKey : std::uint16_t {
    none = 0,
#define ZARN3D_HOST_KEY_ENUM(name, code, web) name = code,
    ZARN3D_HOST_KEYS(ZARN3D_HOST_KEY_ENUM)
#undef ZARN3D_HOST_KEY_ENUM
};

// The key of an ASCII character (letters folded to lower case); none for others.
constexpr HostKey characterKey(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const auto u = static_cast<unsigned char>(c);
    return u >= 32 && u < 127 ? static_cast<HostKey>(u) : HostKey::none;
}
constexpr bool isCharacterKey(HostKey k) { return static_cast<std::uint16_t>(k) < 0x80 && k != HostKey::none; }

// Modifier bits that go with a key.
namespace mod {
constexpr std::uint8_t ctrl = 1;
constexpr std::uint8_t alt = 2;
constexpr std::uint8_t meta = 4;
}  // namespace mod

// What a host core does on its own, whatever key or button asked for it.
enum class HostAction : std::uint8_t { mute, nextView, pause, fullscreen, screenshot, help, options };

// The host's own keys, one table: a key with exactly these modifiers (Ctrl, Alt) does the
// action. The game reads every printable key, so mute and the view mode take a chord (a
// control character never arrives as typed text); Ctrl+P pauses on keyboards without a Pause
// key. F1 and F2 (help, options) are the host's in the window and the page; the game has no
// use for them, and a key script's f1 and f2 still reach the game as keys.
struct ActionKey {
    HostKey key;
    std::uint8_t mods;
    HostAction action;
};
inline constexpr ActionKey kActionKeys[] = {
    {HostKey::enter, mod::alt, HostAction::fullscreen},
    {HostKey::f11, 0, HostAction::fullscreen},
    {HostKey::f12, 0, HostAction::screenshot},
    {HostKey::f1, 0, HostAction::help},
    {HostKey::f2, 0, HostAction::options},
    {characterKey('m'), mod::ctrl, HostAction::mute},
    {characterKey('v'), mod::ctrl, HostAction::nextView},
    {HostKey::pause, 0, HostAction::pause},
    {characterKey('p'), mod::ctrl, HostAction::pause},
};

// The script name of a key ("left", "x"): stable, lower case.
std::string_view hostKeyName(HostKey key);

}  // namespace platform
