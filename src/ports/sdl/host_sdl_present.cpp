// The window host's presenter thread: the page's picture as one textured GL quad, or its
// changed tiles scaled on the processor straight into the window's surface.
#include "ports/sdl/host_sdl_present.hpp"

#include <SDL.h>
#include <SDL_opengl.h>
#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <future>
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

PictureRect pictureRect(int outW, int outH, int pictureWidth, AspectMode aspect) {
    const float shape = aspect == AspectMode::square
                            ? static_cast<float>(pictureWidth) / static_cast<float>(kScreenHeight)
                            : 4.0f / 3.0f;
    const float fw = static_cast<float>(outW), fh = static_cast<float>(outH);
    PictureRect r;
    if (fw > fh * shape) {
        r.h = outH;
        r.w = static_cast<int>(std::nearbyint(fh * shape));
    } else {
        r.w = outW;
        r.h = static_cast<int>(std::nearbyint(fw / shape));
    }
    r.w = std::max(r.w, 1);
    r.h = std::max(r.h, 1);
    r.x = (outW - r.w) / 2;
    r.y = (outH - r.h) / 2;
    return r;
}

namespace {

// The GL entry points used, loaded through SDL so nothing links the GL library.
struct Gl {
    void(APIENTRY* Clear)(GLbitfield);
    void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
    void(APIENTRY* GenTextures)(GLsizei, GLuint*);
    void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*);
    void(APIENTRY* BindTexture)(GLenum, GLuint);
    void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
    void(APIENTRY* PixelStorei)(GLenum, GLint);
    void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void(APIENTRY* TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
    void(APIENTRY* DrawArrays)(GLenum, GLint, GLsizei);
    GLuint(APIENTRY* CreateShader)(GLenum);
    void(APIENTRY* DeleteShader)(GLuint);
    void(APIENTRY* ShaderSource)(GLuint, GLsizei, const GLchar* const*, const GLint*);
    void(APIENTRY* CompileShader)(GLuint);
    void(APIENTRY* GetShaderiv)(GLuint, GLenum, GLint*);
    GLuint(APIENTRY* CreateProgram)();
    void(APIENTRY* DeleteProgram)(GLuint);
    void(APIENTRY* AttachShader)(GLuint, GLuint);
    void(APIENTRY* BindAttribLocation)(GLuint, GLuint, const GLchar*);
    void(APIENTRY* LinkProgram)(GLuint);
    void(APIENTRY* GetProgramiv)(GLuint, GLenum, GLint*);
    void(APIENTRY* UseProgram)(GLuint);
    GLint(APIENTRY* GetUniformLocation)(GLuint, const GLchar*);
    void(APIENTRY* Uniform1i)(GLint, GLint);
    void(APIENTRY* Uniform2f)(GLint, GLfloat, GLfloat);
    void(APIENTRY* VertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
    void(APIENTRY* EnableVertexAttribArray)(GLuint);

    bool load() {
        bool ok = true;
        const auto get = [&ok](auto& fn, const char* name) {
            void* p = SDL_GL_GetProcAddress(name);
            if (p == nullptr) ok = false;
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
        };
        get(Clear, "glClear");
        get(ClearColor, "glClearColor");
        get(Viewport, "glViewport");
        get(GenTextures, "glGenTextures");
        get(DeleteTextures, "glDeleteTextures");
        get(BindTexture, "glBindTexture");
        get(TexParameteri, "glTexParameteri");
        get(PixelStorei, "glPixelStorei");
        get(TexImage2D, "glTexImage2D");
        get(TexSubImage2D, "glTexSubImage2D");
        get(DrawArrays, "glDrawArrays");
        get(CreateShader, "glCreateShader");
        get(DeleteShader, "glDeleteShader");
        get(ShaderSource, "glShaderSource");
        get(CompileShader, "glCompileShader");
        get(GetShaderiv, "glGetShaderiv");
        get(CreateProgram, "glCreateProgram");
        get(DeleteProgram, "glDeleteProgram");
        get(AttachShader, "glAttachShader");
        get(BindAttribLocation, "glBindAttribLocation");
        get(LinkProgram, "glLinkProgram");
        get(GetProgramiv, "glGetProgramiv");
        get(UseProgram, "glUseProgram");
        get(GetUniformLocation, "glGetUniformLocation");
        get(Uniform1i, "glUniform1i");
        get(Uniform2f, "glUniform2f");
        get(VertexAttribPointer, "glVertexAttribPointer");
        get(EnableVertexAttribArray, "glEnableVertexAttribArray");
        return ok;
    }
};

constexpr GLenum kVertexShader = 0x8B31;
constexpr GLenum kFragmentShader = 0x8B30;
constexpr GLenum kCompileStatus = 0x8B81;
constexpr GLenum kLinkStatus = 0x8B82;

constexpr const char* kVertexSource = R"(
#version 110
attribute vec2 corner;      // 0..1, y up
uniform vec2 extent;        // the picture's size in texels
varying vec2 texel;
void main() {
    texel = vec2(corner.x, 1.0 - corner.y) * extent;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Each texel covers `block` output pixels. Inside a block the colour is the texel's own;
// only within half an output pixel of a block edge does the linear sample move to the
// neighbour's. block 1 is plain linear filtering (smooth); nearest textures ignore it.
constexpr const char* kFragmentSource = R"(
#version 110
uniform sampler2D page;
uniform vec2 textureSize;   // the texture's size in texels
uniform vec2 extent;        // the picture's part of it
uniform vec2 block;
varying vec2 texel;
void main() {
    vec2 base = floor(texel);
    vec2 offset = fract(texel) - 0.5;
    vec2 flat = 0.5 - 0.5 / block;
    vec2 t = base + (offset - clamp(offset, -flat, flat)) * block + 0.5;
    gl_FragColor = texture2D(page, clamp(t, vec2(0.5), extent - 0.5) / textureSize);
}
)";

constexpr GLfloat kCorners[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

namespace {

// A graphics processor's device node: a DRM render node, or the NVIDIA driver's own. Without
// one no GL context is drawn by hardware, and asking would load the GL library for nothing.
bool graphicsDevicePresent() {
    const char* software = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
    if (software != nullptr && *software != '\0' && std::string_view(software) != "0") return false;
    if (::access("/dev/nvidia0", R_OK | W_OK) == 0) return true;
    DIR* dri = ::opendir("/dev/dri");
    if (dri == nullptr) return false;
    bool found = false;
    while (const dirent* e = ::readdir(dri)) {
        if (std::string_view(e->d_name).starts_with("renderD") &&
            ::access((std::string("/dev/dri/") + e->d_name).c_str(), R_OK | W_OK) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(dri);
    return found;
}

}  // namespace

bool hardwareOpenGl() {
    if (!graphicsDevicePresent()) return false;
    SDL_Window* probe = SDL_CreateWindow("zarn3d", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (probe == nullptr) return false;
    bool hardware = false;
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
        using GetString = const GLubyte*(APIENTRY*)(GLenum);
        const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const GLubyte* name = getString != nullptr ? getString(GL_RENDERER) : nullptr;
        if (name != nullptr) {
            const std::string_view renderer(reinterpret_cast<const char*>(name));
            hardware = renderer.find("llvmpipe") == std::string_view::npos &&
                       renderer.find("softpipe") == std::string_view::npos &&
                       renderer.find("Software") == std::string_view::npos &&
                       renderer.find("SWR") == std::string_view::npos;
        }
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return hardware;
}

// What the game thread and the presenting thread share; the mutex guards the mailbox.
struct WindowPresenter::Shared {
    SDL_Window* window = nullptr;
    bool useGl = true;
    ScaleFilter filter = ScaleFilter::sharp;
    AspectMode aspect = AspectMode::classic;

    // The mailbox: the page handed over last is the tracker's copy of it, which the thread
    // copies out of before it draws.
    std::mutex mutex;
    std::condition_variable wake;
    ChangeTracker tracker;
    ViewMode mailMode = ViewMode::sbs;
    bool mailPaused = false;
    Tiles mailTiles;  // what changed since the picture the thread drew last
    bool hasMail = false;
    bool stop = false;
    // True while the thread hands a picture to the window system, which holds the display
    // connection until the server has taken it.
    std::atomic<bool> handingOver{false};

    // The thread's own.
    // An SDL thread, so SDL frees what it keeps per thread (its error text) at the end.
    SDL_Thread* thread = nullptr;
    std::promise<bool>* started = nullptr;
    std::unique_ptr<Page> working = std::make_unique<Page>();
    std::unique_ptr<Picture> picture;  // the GL path's texture source, made with its context
    Gl gl{};
    SDL_GLContext context = nullptr;
    GLuint program = 0, texture = 0;
    GLint extentAt = -1, blockAt = -1;
    ScaleScratch scratch;
    std::vector<std::uint32_t> converted;  // the scaled picture, for a surface of another format
    SDL_Surface* drawnSurface = nullptr;    // the surface drawn last and its size: another one is drawn whole
    SDL_Surface* firstSurface = nullptr;    // the window's, made before it was shown (set up by the starter)
    int drawnW = 0, drawnH = 0;
    std::vector<OutputRect> outputRects = std::vector<OutputRect>(kMaxOutputRects);
    std::vector<SDL_Rect> windowRects = std::vector<SDL_Rect>(kMaxOutputRects);

    bool setUp();
    void tearDown();
    void draw(ViewMode mode, bool paused, const Tiles& tiles);
    void drawGl(const Tiles& tiles);
    void drawSurface(ViewMode mode, bool paused, const Tiles& tiles);
    void run();
};

bool WindowPresenter::Shared::setUp() {
    if (!useGl) {
        // The window's memory is taken before the first picture comes, while the game sets up:
        // its first touch costs about as much as drawing the whole picture.
        if (firstSurface != nullptr) {
            const auto at = reinterpret_cast<std::uintptr_t>(firstSurface->pixels);
            const auto from = at & ~static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE) - 1);
            const auto to = at + static_cast<std::uintptr_t>(firstSurface->pitch) * static_cast<std::uintptr_t>(firstSurface->h);
            ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);  // older kernels: no help
        }
        return true;
    }
    picture = std::make_unique<Picture>();
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) return false;
    if (SDL_GL_MakeCurrent(window, context) != 0 || !gl.load()) return false;
    SDL_GL_SetSwapInterval(0);  // presenting never waits for the display

    const auto compile = [this](GLenum kind, const char* source) {
        const GLuint s = gl.CreateShader(kind);
        gl.ShaderSource(s, 1, &source, nullptr);
        gl.CompileShader(s);
        GLint ok = 0;
        gl.GetShaderiv(s, kCompileStatus, &ok);
        if (ok == 0) {
            gl.DeleteShader(s);
            return GLuint{0};
        }
        return s;
    };
    const GLuint vs = compile(kVertexShader, kVertexSource);
    const GLuint fs = compile(kFragmentShader, kFragmentSource);
    if (vs == 0 || fs == 0) return false;
    program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.BindAttribLocation(program, 0, "corner");
    gl.LinkProgram(program);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint linked = 0;
    gl.GetProgramiv(program, kLinkStatus, &linked);
    if (linked == 0) return false;
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, "page"), 0);
    gl.Uniform2f(gl.GetUniformLocation(program, "textureSize"), static_cast<GLfloat>(kScreenWidth),
                 static_cast<GLfloat>(kScreenHeight));
    extentAt = gl.GetUniformLocation(program, "extent");
    blockAt = gl.GetUniformLocation(program, "block");
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kCorners);
    gl.EnableVertexAttribArray(0);

    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    const GLint filtering = filter == ScaleFilter::nearest ? GL_NEAREST : GL_LINEAR;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filtering);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtering);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kScreenWidth, kScreenHeight, 0, GL_BGRA,
                  GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Black until the first page.
    gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    return true;
}

void WindowPresenter::Shared::tearDown() {
    if (context == nullptr) return;
    if (texture != 0) gl.DeleteTextures(1, &texture);
    if (program != 0) gl.DeleteProgram(program);
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    context = nullptr;
}

void WindowPresenter::Shared::draw(ViewMode mode, bool paused, const Tiles& tiles) {
    if (useGl) {
        presentPage(*working, mode, paused, *picture);
        drawGl(tiles);
    } else {
        drawSurface(mode, paused, tiles);
    }
}

// The texture takes the rows of changed tiles; the processor scales the whole quad.
void WindowPresenter::Shared::drawGl(const Tiles& tiles) {
    int first = kTileRows, end = 0;
    for (int r = 0; r < kTileRows; ++r) {
        if (tiles.rows[static_cast<std::size_t>(r)] == 0) continue;
        first = std::min(first, r);
        end = r + 1;
    }
    if (first < end) {
        const int y = first * kTileHeight, h = (end - first) * kTileHeight;
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, picture->width);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, y, picture->width, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         picture->pixels.data() + static_cast<std::ptrdiff_t>(y) * picture->width);
    }

    int outW = 0, outH = 0;
    SDL_GL_GetDrawableSize(window, &outW, &outH);
    if (outW <= 0 || outH <= 0) return;
    const PictureRect r = pictureRect(outW, outH, picture->width, aspect);
    gl.Viewport(0, 0, outW, outH);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Viewport(r.x, outH - r.y - r.h, r.w, r.h);
    const auto w = static_cast<float>(picture->width);
    const auto h = static_cast<float>(picture->height);
    gl.Uniform2f(extentAt, w, h);
    // Whole output pixels per texel, as the smallest whole upscale that covers the picture.
    float bx = 1.0f, by = 1.0f;
    if (filter == ScaleFilter::sharp) {
        bx = std::max(1.0f, std::ceil(static_cast<float>(r.w) / w));
        by = std::max(1.0f, std::ceil(static_cast<float>(r.h) / h));
    }
    gl.Uniform2f(blockAt, bx, by);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    handingOver.store(true, std::memory_order_relaxed);
    SDL_GL_SwapWindow(window);
    handingOver.store(false, std::memory_order_release);
}

// Scales only what the changed tiles reach straight from the page into the window's surface
// and sends only that; a new surface (after a resize) is drawn and sent whole.
void WindowPresenter::Shared::drawSurface(ViewMode mode, bool paused, const Tiles& tiles) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);  // remade by SDL after a resize
    if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
    const std::uint32_t format = surface->format->format;
    const bool direct = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    const bool whole = !direct || surface != drawnSurface || surface->w != drawnW || surface->h != drawnH;
    const PictureRect r = pictureRect(surface->w, surface->h, pictureWidth(mode), aspect);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    int rects = 0;
    if (direct) {
        const int pitch = surface->pitch / 4;
        std::uint32_t* origin = static_cast<std::uint32_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(r.y) * pitch + r.x;
        if (whole) {
            scalePage(*working, mode, paused, filter, r.w, r.h, origin, pitch, scratch);
        } else {
            rects = scalePageTiles(*working, mode, paused, filter, r.w, r.h, origin, pitch, scratch, tiles,
                                   outputRects.data());
        }
    } else {
        converted.resize(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h));
        scalePage(*working, mode, paused, filter, r.w, r.h, converted.data(), r.w, scratch);
        auto* target = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(r.y) * surface->pitch +
                       static_cast<std::ptrdiff_t>(r.x) * surface->format->BytesPerPixel;
        SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888, converted.data(), r.w * 4, format, target,
                          surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole) {
        const SDL_Rect bars[4] = {{0, 0, surface->w, r.y},
                                  {0, r.y + r.h, surface->w, surface->h - r.y - r.h},
                                  {0, r.y, r.x, r.h},
                                  {r.x + r.w, r.y, surface->w - r.x - r.w, r.h}};
        for (const SDL_Rect& bar : bars) {
            if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
        }
        drawnSurface = surface;
        drawnW = surface->w;
        drawnH = surface->h;
    }
    for (int i = 0; i < rects; ++i) {
        const OutputRect& o = outputRects[static_cast<std::size_t>(i)];
        windowRects[static_cast<std::size_t>(i)] = {r.x + o.x, r.y + o.y, o.w, o.h};
    }
    if (!whole && rects == 0) return;
    handingOver.store(true, std::memory_order_relaxed);
    if (whole) {
        SDL_UpdateWindowSurface(window);
    } else {
        SDL_UpdateWindowSurfaceRects(window, windowRects.data(), rects);
    }
    handingOver.store(false, std::memory_order_release);
}

void WindowPresenter::Shared::run() {
    const bool ok = setUp();
    if (!ok) tearDown();
    if (started != nullptr) started->set_value(ok);  // the starter waits for this, so it is still there
    if (!ok) return;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return hasMail || stop; });
        if (stop) break;
        const Tiles tiles = mailTiles;
        // The rows of tiles that changed; a change the picture does not show (mono's right
        // half) waits for the next change shown in its row, or for the whole page that a new
        // mode brings.
        for (std::size_t r = 0; r < tiles.rows.size(); ++r) {
            if (tiles.rows[r] == 0) continue;
            const std::size_t at = r * kTileHeight * kScreenWidth;
            std::memcpy(working->pixels.data() + at, tracker.pixels() + at, std::size_t{kTileHeight} * kScreenWidth);
        }
        const ViewMode mode = mailMode;
        const bool paused = mailPaused;
        mailTiles = Tiles{};
        hasMail = false;
        lock.unlock();
        draw(mode, paused, tiles);
        lock.lock();
    }
    lock.unlock();
    tearDown();
}

WindowPresenter::WindowPresenter(std::unique_ptr<Shared> shared) : shared_(std::move(shared)) {}

std::unique_ptr<WindowPresenter> WindowPresenter::start(SDL_Window* window, bool useGl, ScaleFilter filter,
                                                        AspectMode aspect) {
    auto shared = std::make_unique<Shared>();
    shared->window = window;
    shared->useGl = useGl;
    shared->filter = filter;
    shared->aspect = aspect;
    // Only the GL path's set-up can fail, and only it is waited for: a thread takes
    // milliseconds to start, which the window's first picture need not wait for.
    std::promise<bool> started;
    std::future<bool> result = started.get_future();
    Shared* s = shared.get();
    s->started = useGl ? &started : nullptr;
    // The window's surface is made here, before the window is shown, while the window system
    // answers at once; the thread takes its memory (setUp).
    if (!useGl) s->firstSurface = SDL_GetWindowSurface(window);
    s->thread = SDL_CreateThread(
        [](void* data) {
            auto* self = static_cast<Shared*>(data);
            self->run();
            return 0;
        },
        "zarn3d-present", s);
    if (s->thread == nullptr) return nullptr;
    if (useGl && !result.get()) {
        SDL_WaitThread(s->thread, nullptr);
        return nullptr;
    }
    return std::unique_ptr<WindowPresenter>(new WindowPresenter(std::move(shared)));
}

WindowPresenter::~WindowPresenter() {
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->wake.notify_one();
    SDL_WaitThread(shared_->thread, nullptr);
}

bool WindowPresenter::handingOver() const { return shared_->handingOver.load(std::memory_order_acquire); }

bool WindowPresenter::show(const Page& page, ViewMode mode, bool paused, bool whole) {
    Shared& s = *shared_;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        if (whole) s.tracker.forget();
        const Tiles changed = s.tracker.update(page, mode, paused);
        if (changed.empty()) return false;
        s.mailMode = mode;
        s.mailPaused = paused;
        for (std::size_t r = 0; r < s.mailTiles.rows.size(); ++r) s.mailTiles.rows[r] |= changed.rows[r];
        s.hasMail = true;
    }
    s.wake.notify_one();
    return true;
}

}  // namespace platform
