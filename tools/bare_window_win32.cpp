// A bare Win32 window for measuring: a borderless window over the whole monitor that paints
// itself one colour, the least a Windows program does to show its first picture. Closed by
// Escape or WM_CLOSE. Built with the Windows program, not shipped.
#if !defined(_WIN32)
#error "bare_window_win32.cpp belongs to the Windows build"
#endif

#include <windows.h>

namespace {

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = ::BeginPaint(window, &paint);
            const HBRUSH brush = ::CreateSolidBrush(RGB(0x55, 0x55, 0xFF));
            ::FillRect(dc, &paint.rcPaint, brush);
            ::DeleteObject(brush);
            ::EndPaint(window, &paint);
            return 0;
        }
        case WM_KEYDOWN:
            if (w == VK_ESCAPE) ::PostQuitMessage(0);
            return 0;
        case WM_CLOSE:
        case WM_DESTROY: ::PostQuitMessage(0); return 0;
        default: return ::DefWindowProcW(window, message, w, l);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"bare";
    if (::RegisterClassExW(&wc) == 0) return 1;
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    const HWND window = ::CreateWindowExW(0, L"bare", L"bare", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                                          instance, nullptr);
    if (window == nullptr) return 1;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
