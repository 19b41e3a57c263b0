// The native Windows window host: turns a Win32 window's messages into host-core events and
// shows each picture through a DIB section the shared scaler fills (StretchDIBits puts it on
// the window, one pixel for one). XInput pads are loaded at run time (a system without them
// plays on the keyboard), sound goes through waveOut, the window is DPI aware per monitor,
// and full screen is a borderless window over the whole monitor.
#if !defined(_WIN32)
#error "host_win32.cpp belongs to the Windows build"
#endif

#include "ports/windows/host_win32.hpp"

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <shellapi.h>
#include <xinput.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/win32_paths.hpp"
#include "host/gamepad.hpp"
#include "host/host_keys.hpp"
#include "host/present.hpp"
#include "machine/music.hpp"

namespace platform {
namespace {

constexpr wchar_t kWindowClass[] = L"zarn3d";
constexpr double kDefaultRefresh = 60.0;
// waveOut's queue: kAudioBuffers of kAudioFrames (21 ms each at 48 kHz) refilled as they play.
constexpr int kAudioBuffers = 4;
// Four buffers of 1024 frames hold about 85 ms at 48 kHz. That is how long the queue can go
// without a refill before the sound breaks off.
constexpr int kAudioFrames = 1024;
// While a sound plays a rest wakes this often to keep the queue fed.
constexpr double kAudioRest = 0.01;
// About 0.000015. A buffer whose samples all stay below this counts as silent, which lets
// feedAudio stop queueing.
constexpr float kInaudible = 1.0f / 65536.0f;
constexpr int kMaxPads = XUSER_MAX_COUNT;

// The host core's key for a virtual key that is not a character; none for the rest.
HostKey namedKey(WPARAM vk) {
    // These keys must be settled by their virtual key, since the character lookup in hostKeyFor
    // would find no label for an arrow or a function key.
    switch (vk) {
        case VK_ESCAPE: return HostKey::esc;
        case VK_RETURN: return HostKey::enter;
        case VK_BACK: return HostKey::backspace;
        case VK_TAB: return HostKey::tab;
        case VK_UP: return HostKey::up;
        case VK_DOWN: return HostKey::down;
        case VK_LEFT: return HostKey::left;
        case VK_RIGHT: return HostKey::right;
        case VK_HOME: return HostKey::home;
        case VK_END: return HostKey::end;
        case VK_PRIOR: return HostKey::pgup;
        case VK_NEXT: return HostKey::pgdn;
        case VK_INSERT: return HostKey::ins;
        case VK_DELETE: return HostKey::del;
        case VK_PAUSE: return HostKey::pause;
        default: break;
    }
    // Relies on f1 to f12 standing in a row in HostKey, as VK_F1 to VK_F12 do in Windows: VK_F5 is
    // four past VK_F1, so it becomes the key four past f1.
    if (vk >= VK_F1 && vk <= VK_F12)
        return static_cast<HostKey>(static_cast<int>(HostKey::f1) + static_cast<int>(vk - VK_F1));
    return HostKey::none;
}

// The key for a virtual key: a named key, else the character it is labelled with (as it types
// without Shift on the player's layout). Printable keys reach the game only as WM_CHAR's text.
HostKey hostKeyFor(WPARAM vk) {
    if (const HostKey named = namedKey(vk); named != HostKey::none) return named;
    // Windows marks a dead key (an accent waiting for its letter) with the top bit of the result.
    // The mask drops that mark and leaves the character itself.
    const UINT c = ::MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_CHAR) & 0x7FFFu;
    // A label beyond ASCII, such as an A with an umlaut (0xC4), gives no key. Its text still
    // arrives through WM_CHAR.
    return c < 0x80 ? characterKey(static_cast<char>(c)) : HostKey::none;
}

// GetKeyState answers for the moment of the message being handled, not for the present instant, so
// a chord released before the queue is read still counts. A negative value means the key is down.
// Shift is not reported.
std::uint8_t currentMods() {
    std::uint8_t mods = 0;
    if (::GetKeyState(VK_CONTROL) < 0) mods |= mod::ctrl;
    if (::GetKeyState(VK_MENU) < 0) mods |= mod::alt;
    if (::GetKeyState(VK_LWIN) < 0 || ::GetKeyState(VK_RWIN) < 0) mods |= mod::meta;
    return mods;
}

// XInput's buttons in the shared mapping's order (PadButton).
constexpr WORD kPadButtons[] = {
    XINPUT_GAMEPAD_A,           XINPUT_GAMEPAD_B,          XINPUT_GAMEPAD_X,          XINPUT_GAMEPAD_Y,
    XINPUT_GAMEPAD_BACK,        0 /* guide: not reported */, XINPUT_GAMEPAD_START,    XINPUT_GAMEPAD_LEFT_THUMB,
    XINPUT_GAMEPAD_RIGHT_THUMB, XINPUT_GAMEPAD_LEFT_SHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER,
    XINPUT_GAMEPAD_DPAD_UP,     XINPUT_GAMEPAD_DPAD_DOWN,  XINPUT_GAMEPAD_DPAD_LEFT,  XINPUT_GAMEPAD_DPAD_RIGHT,
};
// Catches a button added to or dropped from PadButton, but not a changed order: readPads uses the
// index here as the PadButton value, so the two lists must be reordered together.
static_assert(std::size(kPadButtons) == static_cast<std::size_t>(PadButton::count));

// A SHORT reaches down to -32768, which divides to slightly less than -1, hence the clamp.
float stickValue(SHORT v) { return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f); }

// Per-monitor DPI awareness where the system has it (Windows 10), else the whole-system kind:
// the window's pixels are the display's, never scaled again by the system.
void becomeDpiAware() {
    // Asks for the function by name, so the program still starts on a Windows whose user32.dll
    // lacks it. If it is missing or refuses, the older call below takes over.
    const HMODULE user = ::GetModuleHandleW(L"user32.dll");
    using SetContext = BOOL(WINAPI*)(HANDLE);
    if (user != nullptr) {
        if (auto set = reinterpret_cast<SetContext>(
                reinterpret_cast<void*>(::GetProcAddress(user, "SetProcessDpiAwarenessContext")))) {
            if (set(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))) != 0) return;  // PER_MONITOR_AWARE_V2
        }
    }
    ::SetProcessDPIAware();
}

// The host core drives this through HostPort: pump turns messages and pads into core events,
// present draws, feedAudio fills the sound queue and rest waits. Window messages also arrive in
// the middle of calls such as SetWindowPos, so the state that handle reads must be set before such
// a call. It can't be copied, because the window and the audio headers hold pointers into it.
class Win32Host final : public HostPort {
public:
    explicit Win32Host(const WindowOptions& options) : options_(options) {}
    Win32Host(const Win32Host&) = delete;
    Win32Host& operator=(const Win32Host&) = delete;

    // Runs on a partly opened host too, hence the null checks. DestroyWindow sends messages to
    // windowProc while it runs, so this object must still be whole then. Sound stops first, while
    // the sample buffers still exist.
    ~Win32Host() override {
        closeAudio();
        if (window_ != nullptr) ::DestroyWindow(window_);
        if (bitmap_ != nullptr) ::DeleteObject(bitmap_);
        if (xinput_ != nullptr) ::FreeLibrary(xinput_);
    }

    // False when no window could be made, with the reason already printed. DPI awareness comes
    // first because it has to be in force before the window exists.
    bool open() {
        becomeDpiAware();
        LARGE_INTEGER frequency{};
        ::QueryPerformanceFrequency(&frequency);
        counterFrequency_ = static_cast<double>(frequency.QuadPart);
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &Win32Host::windowProc;
        wc.hInstance = instance;
        wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = kWindowClass;
        // A class left registered by an earlier host in this process is as good as a new one.
        // Other failures are reported at once, before another call can replace the last error.
        if (::RegisterClassExW(&wc) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return noWindow();
        int width = options_.width, height = options_.height;
        if (width <= 0 || height <= 0) defaultWindowSize(width, height);
        // The size asked for is that of the picture area. AdjustWindowRectEx grows the rectangle
        // outward by borders and title bar, so left and top go negative and the outer size is the
        // difference of the edges.
        RECT frame{0, 0, width, height};
        ::AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
        // The last argument hands this object to WM_NCCREATE, where windowProc ties it to the
        // window. Messages arrive before this call returns, while window_ is still null.
        window_ = ::CreateWindowExW(0, kWindowClass, L"zarn3d", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                    frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                    this);
        if (window_ == nullptr) return noWindow();
        // Set before ShowWindow, whose WM_SIZE may already overwrite the windowed size. The opened
        // size stays as it is, for reportWindow to compare with.
        openedWidth_ = windowedWidth_ = width;
        openedHeight_ = windowedHeight_ = height;
        ::ShowWindow(window_, SW_SHOWNORMAL);
        // Comes after the window is shown at its normal size, so the placement saved for leaving
        // full screen is a windowed one.
        if (options_.fullscreen) setFullscreen(true);
        updateRefresh();
        loadXInput();
        return true;
    }

    void attach(HostCore& core) override { core_ = &core; }
    // From here on, messages that still reach the window find no core and are handled without one.
    void detach() override { core_ = nullptr; }

    void reportWindow(WindowOptions& state) const override {
        state.fullscreen = fullscreen_;
        // A size is reported when it differs from the one the window opened with. Otherwise the
        // caller's width and height stay untouched, so a default size isn't turned into a fixed
        // one.
        if (windowedWidth_ > 0 && (windowedWidth_ != openedWidth_ || windowedHeight_ != openedHeight_)) {
            state.width = windowedWidth_;
            state.height = windowedHeight_;
        }
    }

    // Raw performance counter units; secondsPerTick converts them with the frequency read in open.
    std::int64_t ticks() override {
        LARGE_INTEGER now{};
        ::QueryPerformanceCounter(&now);
        return now.QuadPart;
    }
    double secondsPerTick() const override { return 1.0 / counterFrequency_; }
    double refreshInterval() const override { return refreshInterval_; }

    // Waits until a message arrives or the time is up, whichever is first. While sound is queued
    // the wait is cut to kAudioRest, so feedAudio gets its turn before the buffers run out.
    void rest(double seconds) override {
        if (audioPlaying_) seconds = std::min(seconds, kAudioRest);
        // Rounded up to at least 1 ms: 0.0004 s waits 1 ms rather than 0, which would turn the
        // caller's loop into a busy one.
        const DWORD ms = seconds >= kRestUntilEvent ? INFINITE
                                                    : static_cast<DWORD>(std::max(1.0, std::ceil(seconds * 1000.0)));
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
    }

    // Sleeps for most of the time and spins through the rest, because Sleep counts in whole
    // milliseconds. For 0.0165 s it sleeps 15 ms and watches the counter for what remains.
    // Messages are not handled meanwhile.
    void sleep(double seconds) override {
        const auto deadline = ticks() + static_cast<std::int64_t>(seconds * counterFrequency_);
        if (seconds > 0.002) ::Sleep(static_cast<DWORD>((seconds - 0.001) * 1000.0));
        while (ticks() < deadline) {
        }
    }

    // pumping_ gives the window procedure the core passed in here, even where none is attached. It
    // is cleared again before the pads are read, and messages outside a pump fall back on core_.
    void pump(HostCore& core) override {
        pumping_ = &core;
        MSG msg;
        // TranslateMessage posts a WM_CHAR for a key that types, and this same loop picks it up.
        // The core therefore hears keyDown first and the text after it.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != 0) {
            if (msg.message == WM_QUIT) {
                core.quit(0);
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        pumping_ = nullptr;
        readPads(core);
    }

    void present(const Page& page, ViewMode view, bool paused, bool whole) override {
        (void)whole;  // every picture is scaled whole: a page is small beside the display
        // Without a bitmap the picture is dropped. The next call tries to make one again.
        if (!sizeBitmap()) return;
        // Opaque black over the whole bitmap, which leaves the bars beside or above the picture
        // black and wipes what an earlier, differently placed picture left there.
        std::fill(pixels_, pixels_ + static_cast<std::ptrdiff_t>(clientWidth_) * clientHeight_, 0xFF000000u);
        int w = 0, h = 0, x = 0, y = 0;
        // The picture starts y rows down and x pixels in, and its rows lie clientWidth_ pixels
        // apart. In a 1920 x 1080 window a classic picture begins at pixel 240 of row 0.
        fitPicture(pictureWidth(view), w, h, x, y);
        if (w > 0 && h > 0)
            scalePage(page, view, paused, options_.filter, w, h, pixels_ + static_cast<std::ptrdiff_t>(y) * clientWidth_ + x,
                      clientWidth_, scratch_);
        // From now on WM_PAINT may repeat the bitmap without waiting for the core.
        shown_ = true;
        blit();
    }

    bool fullscreen() const override { return fullscreen_; }

    void setFullscreen(bool on) override {
        // Also keeps the ShowCursor calls in pairs. Windows counts them, so hiding twice and
        // showing once would leave the cursor hidden.
        if (on == fullscreen_ || window_ == nullptr) return;
        if (on) {
            // Position, size and maximized state are saved before the style changes, for the way
            // back.
            placement_.length = sizeof placement_;
            ::GetWindowPlacement(window_, &placement_);
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
            // Set before SetWindowPos, which sends WM_SIZE while it runs. Were it still false, the
            // monitor's size could be recorded as the windowed size.
            fullscreen_ = true;
            ::SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
            const RECT& r = monitor.rcMonitor;
            ::SetWindowPos(window_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
            ::ShowCursor(FALSE);
        } else {
            // Cleared before the placement is restored, so that the WM_SIZE this sends records the
            // windowed size again.
            fullscreen_ = false;
            ::SetWindowLongPtrW(window_, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
            ::SetWindowPlacement(window_, &placement_);
            ::SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
            ::ShowCursor(TRUE);
        }
        // The display's rate may differ after the switch, for instance when the window went to
        // another monitor.
        updateRefresh();
    }

    // Only stores the choice; the next present draws with it.
    void setScaling(ScaleFilter filter, AspectMode aspect) override {
        options_.filter = filter;
        options_.aspect = aspect;
    }

    // Refills the buffers that have finished playing. The device is opened on the first call and
    // tried once: after a failure the host stays silent for its whole life.
    void feedAudio(HostCore& core, double played) override {
        if (!audioTried_) openAudio();
        if (waveOut_ == nullptr) {
            core.drainAudio(played);  // without a device the queue plays out unheard
            return;
        }
        // Decided once per call, so all free buffers are filled alike. Sound goes on past the last
        // waiting note until a rendered buffer is silent, which lets it ring out. Then nothing is
        // queued until new sound waits, and rest may sleep longer.
        const bool wanted = !core.paused() && (core.soundWaiting() || !lastSilent_);
        for (Buffer& b : buffers_) {
            // Still waiting or playing: the driver reads these samples, so they must not be
            // overwritten.
            if ((b.header.dwFlags & WHDR_INQUEUE) != 0) continue;
            if (!wanted) {
                // Reached when at least one buffer is free and nothing more is to be queued. Sound
                // counts as playing until the last queued buffer is done, which keeps rest short
                // until then.
                audioPlaying_ = std::any_of(buffers_.begin(), buffers_.end(),
                                            [](const Buffer& q) { return (q.header.dwFlags & WHDR_INQUEUE) != 0; });
                return;
            }
            core.renderAudio(b.samples.data(), b.samples.size());
            // Judged on the buffer just made, and read by the next call when it decides whether to
            // go on.
            lastSilent_ = std::all_of(b.samples.begin(), b.samples.end(),
                                      [](float v) { return std::fabs(v) < kInaudible; });
            ::waveOutWrite(waveOut_, &b.header, sizeof b.header);
            audioPlaying_ = true;
        }
    }

private:
    // The header points into samples once openAudio has run, so the vector must keep its size and
    // the buffer its place until closeAudio.
    struct Buffer {
        std::vector<float> samples = std::vector<float>(kAudioFrames);
        WAVEHDR header{};
    };

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
        // The first message that carries the host's pointer. A few, such as WM_GETMINMAXINFO, come
        // even earlier; they find no pointer and go to Windows.
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Win32Host*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            LRESULT result = 0;
            if (self->handle(window, message, w, l, result)) return result;
        }
        return ::DefWindowProcW(window, message, w, l);
    }

    // True when the message was taken (result set); else Windows' own handling follows.
    bool handle(HWND window, UINT message, WPARAM w, LPARAM l, LRESULT& result) {
        // Null before attach and after detach, unless a pump is under way, hence the checks below.
        HostCore* core = pumping_ != nullptr ? pumping_ : core_;
        switch (message) {
            case WM_CLOSE:
                if (core != nullptr) core->quit(0);
                // Taking the message keeps Windows from destroying the window. It lives until the
                // destructor, and the core ends the run.
                return true;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN: {
                const std::uint8_t mods = currentMods();
                // Left to Windows, which answers with WM_CLOSE. The test is exact: with Ctrl held
                // as well, the key goes to the core.
                if (w == VK_F4 && mods == mod::alt) return false;  // Alt+F4 closes, as everywhere
                // Modifiers reach the core as the flags of another key, not as keys of their own.
                if (w == VK_SHIFT || w == VK_CONTROL || w == VK_MENU || w == VK_LWIN || w == VK_RWIN) return true;
                // Bit 30 tells that the key was already down before this message, which makes it a
                // repeat.
                if (core != nullptr) core->keyDown(hostKeyFor(w), mods, (l & (1L << 30)) != 0);
                return true;  // F10 and Alt chords open no system menu
            }
            case WM_CHAR: {
                const wchar_t c = static_cast<wchar_t>(w);
                // WM_CHAR carries UTF-16, so a character beyond 0xFFFF comes in two messages:
                // U+1F600 is 0xD83D and then 0xDE00. They are joined before the conversion, since
                // neither half is a character by itself.
                if (c >= 0xD800 && c <= 0xDBFF) {  // the first half of a pair: the second follows
                    highSurrogate_ = c;
                    return true;
                }
                std::wstring typed;
                if (c >= 0xDC00 && c <= 0xDFFF && highSurrogate_ != 0) typed.push_back(highSurrogate_);
                // Cleared for whatever follows, so a first half without its partner is dropped
                // rather than joined to a later character.
                highSurrogate_ = 0;
                typed.push_back(c);
                if (core != nullptr) core->text(narrowed(typed));
                return true;
            }
            case WM_SYSCHAR:
                return true;  // Alt chords beep otherwise
            case WM_KILLFOCUS:
                if (core != nullptr) core->focusLost();
                return false;
            case WM_SIZE:
                // A minimized window has no client area, so its size is neither recorded nor
                // passed on. Minimizing counts as losing the focus.
                if (w == SIZE_MINIMIZED) {
                    if (core != nullptr) core->focusLost();
                    return false;
                }
                // A maximized or full-screen size is left out, so the recorded size stays the one
                // the player gave the plain window.
                if (!fullscreen_ && w == SIZE_RESTORED) {
                    windowedWidth_ = LOWORD(l);
                    windowedHeight_ = HIWORD(l);
                }
                if (core != nullptr) core->windowChanged();
                return false;
            case WM_DPICHANGED: {
                // Windows suggests a rectangle that keeps the window's apparent size on the new
                // display. SetWindowPos sends WM_SIZE from within, which tells the core of the
                // change.
                const auto* r = reinterpret_cast<const RECT*>(l);
                ::SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                               SWP_NOZORDER | SWP_NOACTIVATE);
                return true;
            }
            case WM_DISPLAYCHANGE:
            case WM_MOVE:
                updateRefresh();
                return false;
            case WM_GETMINMAXINFO: {
                auto* info = reinterpret_cast<MINMAXINFO*>(l);
                // The minimum is meant for the picture area, while Windows wants the outer size,
                // so the frame is added as in open.
                RECT least{0, 0, kMinWindowWidth, kMinWindowHeight};
                ::AdjustWindowRectEx(&least, WS_OVERLAPPEDWINDOW, FALSE, 0);
                info->ptMinTrackSize = {least.right - least.left, least.bottom - least.top};
                return true;
            }
            case WM_ERASEBKGND:
                result = 1;  // every picture covers the whole window
                return true;
            case WM_PAINT: {
                // BeginPaint and EndPaint mark the window as painted; without them Windows would
                // send WM_PAINT again and again. The bitmap goes out afterwards through blit's own
                // device context, which isn't clipped to the damaged part.
                PAINTSTRUCT paint;
                ::BeginPaint(window, &paint);
                ::EndPaint(window, &paint);
                if (shown_) blit();
                if (core != nullptr) core->windowChanged();
                return true;
            }
            default: return false;
        }
    }

    // The DIB section at the window's client size; made again only when that changes.
    bool sizeBitmap() {
        RECT client{};
        ::GetClientRect(window_, &client);
        // At least one pixel each way, because a minimized window's client area is empty and a
        // bitmap can't be.
        const int w = std::max(1, static_cast<int>(client.right - client.left));
        const int h = std::max(1, static_cast<int>(client.bottom - client.top));
        if (bitmap_ != nullptr && w == clientWidth_ && h == clientHeight_) return true;
        if (bitmap_ != nullptr) ::DeleteObject(bitmap_);
        // Cleared before the new one is made: if that fails, blit sees no bitmap and leaves the
        // stale pixels_ alone.
        bitmap_ = nullptr;
        info_ = BITMAPINFO{};
        info_.bmiHeader.biSize = sizeof info_.bmiHeader;
        info_.bmiHeader.biWidth = w;
        info_.bmiHeader.biHeight = -h;  // top row first
        info_.bmiHeader.biPlanes = 1;
        // With 32 bits a pixel the rows need no padding, so clientWidth_ serves as the row pitch
        // in pixels.
        info_.bmiHeader.biBitCount = 32;
        info_.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ = ::CreateDIBSection(nullptr, &info_, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap_ == nullptr) return false;
        pixels_ = static_cast<std::uint32_t*>(bits);
        clientWidth_ = w;
        clientHeight_ = h;
        return true;
    }

    // The picture's place in the window: as large as fits at its shown shape, centred.
    void fitPicture(int pictureW, int& w, int& h, int& x, int& y) const {
        const double shapeW = options_.aspect == AspectMode::classic ? 4.0 : pictureW;
        const double shapeH = options_.aspect == AspectMode::classic ? 3.0 : kScreenHeight;
        // The tighter direction decides. At 1920 x 1080 in classic shape the scales are 480 and
        // 360, so the picture is 1440 x 1080 with 240 pixels free on each side.
        const double scale = std::min(clientWidth_ / shapeW, clientHeight_ / shapeH);
        w = std::min(clientWidth_, static_cast<int>(shapeW * scale));
        h = std::min(clientHeight_, static_cast<int>(shapeH * scale));
        x = (clientWidth_ - w) / 2;
        y = (clientHeight_ - h) / 2;
    }

    // Uses the size the bitmap was made for, not the window's present one, so between a resize and
    // the next present the old picture is shown unscaled and never read past its end.
    void blit() {
        if (bitmap_ == nullptr) return;
        const HDC dc = ::GetDC(window_);
        ::StretchDIBits(dc, 0, 0, clientWidth_, clientHeight_, 0, 0, clientWidth_, clientHeight_, pixels_, &info_,
                        DIB_RGB_COLORS, SRCCOPY);
        ::ReleaseDC(window_, dc);
    }

    void defaultWindowSize(int& width, int& height) const {
        RECT work{};
        // The work area leaves out the taskbar. If it can't be read, zeros go on to the shared
        // sizing function.
        if (::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) == 0) work = RECT{};
        platform::defaultWindowSize(options_.aspect, work.right - work.left, work.bottom - work.top, width, height);
    }

    // Asks the monitor nearest to the window for its current rate, so it runs again when the
    // window moves or the display changes. At 144 Hz the interval is about 6.9 ms. Windows reports
    // 0 or 1 for a hardware default, and the 60 Hz fallback stays then.
    void updateRefresh() {
        double hz = kDefaultRefresh;
        if (window_ != nullptr) {
            MONITORINFOEXW monitor{};
            monitor.cbSize = sizeof monitor;
            DEVMODEW mode{};
            mode.dmSize = sizeof mode;
            if (::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor) != 0 &&
                ::EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode) != 0 &&
                mode.dmDisplayFrequency > 1)
                hz = mode.dmDisplayFrequency;
        }
        refreshInterval_ = 1.0 / hz;
    }

    // Must directly follow the call that failed, as it reads the last error. Returns false so that
    // open can hand it on.
    bool noWindow() {
        std::fprintf(stderr, "zarn3d: no window can be made (%s); run with --headless\n",
                     windowsReason(::GetLastError()).c_str());
        return false;
    }

    // --- pads ---------------------------------------------------------------------------

    using GetState = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);
    void loadXInput() {
        // Newest first; the first one that loads is kept until the destructor, since getState_
        // points into it. With none of them getState_ stays null and readPads does nothing.
        for (const wchar_t* name : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"}) {
            xinput_ = ::LoadLibraryW(name);
            if (xinput_ != nullptr) break;
        }
        if (xinput_ != nullptr)
            getState_ = reinterpret_cast<GetState>(reinterpret_cast<void*>(::GetProcAddress(xinput_, "XInputGetState")));
    }

    // All pads as one: a button held on any, each stick axis from the pad that leans most.
    void readPads(HostCore& core) {
        if (getState_ == nullptr) return;
        PadInput in;
        bool any = false;
        for (DWORD i = 0; i < kMaxPads; ++i) {
            XINPUT_STATE state{};
            if (getState_(i, &state) != ERROR_SUCCESS) continue;
            any = true;
            for (std::size_t b = 0; b < std::size(kPadButtons); ++b)
                if (kPadButtons[b] != 0 && (state.Gamepad.wButtons & kPadButtons[b]) != 0)
                    in.held |= padBit(static_cast<PadButton>(b));
            const float x = stickValue(state.Gamepad.sThumbLX);
            const float y = -stickValue(state.Gamepad.sThumbLY);  // XInput's up is positive
            if (std::fabs(x) > std::fabs(in.stickX)) in.stickX = x;
            if (std::fabs(y) > std::fabs(in.stickY)) in.stickY = y;
        }
        // Newly pressed are the buttons held now that weren't held at the last reading: held 0b011
        // after 0b001 gives 0b010. The pads are merged first, so a button already held on one pad
        // isn't pressed anew by a second.
        in.pressed = in.held & ~lastHeld_;
        lastHeld_ = in.held;
        if (any) core.padInput(in);
        // Told once, at the reading where the last pad has gone. lastHeld_ is zero by then, so a
        // button held as a pad returns counts as pressed.
        if (!any && hadPads_) core.padsGone();
        hadPads_ = any;
    }

    // --- sound ----------------------------------------------------------------------------

    void openAudio() {
        // Set before the attempt, so a failure isn't repeated and reported on each feed.
        audioTried_ = true;
        WAVEFORMATEX format{};
        // One channel of 32-bit floats, the form renderAudio writes, so samples go to the device
        // unconverted. A frame is 4 bytes and a buffer 4096.
        format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
        format.nChannels = 1;
        format.nSamplesPerSec = kSampleRate;
        format.wBitsPerSample = 32;
        format.nBlockAlign = sizeof(float);
        format.nAvgBytesPerSec = kSampleRate * sizeof(float);
        if (::waveOutOpen(&waveOut_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            waveOut_ = nullptr;
            std::fprintf(stderr, "zarn3d: no sound device; playing silently\n");
            return;
        }
        // Headers are prepared once here and reused for each refill, which works because the
        // address and length never change.
        for (Buffer& b : buffers_) {
            b.header.lpData = reinterpret_cast<LPSTR>(b.samples.data());
            b.header.dwBufferLength = static_cast<DWORD>(b.samples.size() * sizeof(float));
            ::waveOutPrepareHeader(waveOut_, &b.header, sizeof b.header);
        }
    }

    // The order matters: waveOutReset takes back the buffers still queued, and until then a header
    // can't be unprepared nor the device closed.
    void closeAudio() {
        if (waveOut_ == nullptr) return;
        ::waveOutReset(waveOut_);
        for (Buffer& b : buffers_) ::waveOutUnprepareHeader(waveOut_, &b.header, sizeof b.header);
        ::waveOutClose(waveOut_);
        waveOut_ = nullptr;
    }

    WindowOptions options_;
    HostCore* core_ = nullptr;
    HostCore* pumping_ = nullptr;  // the core being pumped, for the window procedure
    HWND window_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    BITMAPINFO info_{};
    std::uint32_t* pixels_ = nullptr;
    int clientWidth_ = 0, clientHeight_ = 0;
    bool shown_ = false;
    ScaleScratch scratch_;
    bool fullscreen_ = false;
    WINDOWPLACEMENT placement_{};
    // Stays 1 until open reads the real value, so secondsPerTick never divides by zero.
    double counterFrequency_ = 1.0;
    double refreshInterval_ = 1.0 / kDefaultRefresh;
    int openedWidth_ = 0, openedHeight_ = 0;
    int windowedWidth_ = 0, windowedHeight_ = 0;
    wchar_t highSurrogate_ = 0;
    HMODULE xinput_ = nullptr;
    GetState getState_ = nullptr;
    std::uint32_t lastHeld_ = 0;
    bool hadPads_ = false;
    HWAVEOUT waveOut_ = nullptr;
    std::array<Buffer, kAudioBuffers> buffers_;
    bool audioTried_ = false;
    bool audioPlaying_ = false;
    bool lastSilent_ = true;
};

}  // namespace

std::unique_ptr<HostPort> makeWin32Host(const WindowOptions& options) {
    auto host = std::make_unique<Win32Host>(options);
    // The half-opened host is destroyed on return, and its destructor frees what had been made.
    if (!host->open()) return nullptr;
    return host;
}

// Takes the words from Windows' own wide command line, so names outside the system's code page
// survive. The program's name comes first, and the list is empty if the line can't be split.
std::vector<std::string> utf8Arguments() {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> out;
    for (int i = 0; words != nullptr && i < count; ++i) out.push_back(narrowed(words[i]));
    ::LocalFree(words);
    return out;
}

// Gives a program started without a console its launcher's, so that printed messages can be seen
// there.
void attachParentConsole() {
    const auto nowhere = [](DWORD which) {
        const HANDLE h = ::GetStdHandle(which);
        return h == nullptr || h == INVALID_HANDLE_VALUE;
    };
    // Looked up before attaching, which may itself change the handles. A stream already sent to a
    // file or pipe has a handle and is left as it is.
    const bool out = nowhere(STD_OUTPUT_HANDLE), err = nowhere(STD_ERROR_HANDLE);
    // Fails when the parent has no console, as when started from the desktop; the streams then
    // stay as they were.
    if ((out || err) && ::AttachConsole(ATTACH_PARENT_PROCESS) != 0) {
        if (out) std::freopen("CONOUT$", "w", stdout);
        if (err) std::freopen("CONOUT$", "w", stderr);
    }
}

}  // namespace platform
