// PNG writer for pages (640 x 350, 8-bit indexed, the 16 EGA colours as the palette) and
// for shown pictures (8-bit RGB). libpng is loaded when the first picture is encoded: a run
// that saves none does not pay for it, nor for zlib under it, in memory at its start. On
// Windows the system's own encoder (WIC, windowscodecs) writes them. A build without either
// (the browser's), or a machine without libpng, keeps the palette and refuses to encode.
#include "host/png.hpp"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

#ifdef ZARN3D_HAVE_PNG
#include <dlfcn.h>
#include <png.h>
#elif defined(_WIN32)
#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <vector>
#endif

#include "files/files.hpp"
#include "host/present.hpp"

namespace platform {

// Turns a page or a shown picture into the bytes of a PNG in memory, then hands finished bytes to
// the file helpers, so a failed encode touches no file. An Image tells the two sources apart, and
// one of three builds of encode takes it: libpng loaded at run time, WIC, or a stub that refuses.
// The public writers differ in their source and in how the file is named: a given path is
// replaced, while a numbered name is taken from the first free one. The table below serves both
// encoders as the file's palette, entry n being colour number n.
const std::uint32_t kEgaPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55,
                                       0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

namespace {

// What one file holds: a page (indexed) or a picture (RGB, 0xFFRRGGBB pixels).
struct Image {
    // A non-null page selects the indexed form everywhere below; otherwise pixels is read. Both
    // are borrowed and must outlive the encoding.
    const Page* page = nullptr;
    const std::uint32_t* pixels = nullptr;
    // The defaults are a page's size, so encodePagePng sets only the page.
    int width = kScreenWidth;
    int height = kScreenHeight;
};

#ifdef ZARN3D_HAVE_PNG
// The shared library of the version built against: libpng16.so.16 for 1.6.
#define ZARN3D_PNG_TEXT(x) #x
// The extra macro level matters: # does not expand its argument, so the version macros must be
// expanded on the way through this one before they become text.
#define ZARN3D_PNG_NAME(major, minor, sonum) "libpng" ZARN3D_PNG_TEXT(major) ZARN3D_PNG_TEXT(minor) ".so." ZARN3D_PNG_TEXT(sonum)
constexpr const char* kLibraryName = ZARN3D_PNG_NAME(PNG_LIBPNG_VER_MAJOR, PNG_LIBPNG_VER_MINOR, PNG_LIBPNG_VER_SONUM);
#undef ZARN3D_PNG_NAME
#undef ZARN3D_PNG_TEXT

// The libpng calls used, loaded once and kept for the run.
struct Library {
    decltype(&png_create_write_struct) createWriteStruct = nullptr;
    decltype(&png_create_info_struct) createInfoStruct = nullptr;
    decltype(&png_destroy_write_struct) destroyWriteStruct = nullptr;
    decltype(&png_set_longjmp_fn) setLongjmpFn = nullptr;
    decltype(&png_set_write_fn) setWriteFn = nullptr;
    decltype(&png_get_io_ptr) getIoPtr = nullptr;
    decltype(&png_set_IHDR) setIHDR = nullptr;
    decltype(&png_set_PLTE) setPLTE = nullptr;
    decltype(&png_write_info) writeInfo = nullptr;
    decltype(&png_write_row) writeRow = nullptr;
    decltype(&png_write_end) writeEnd = nullptr;

    // Fills every pointer or reports failure. The handle is not closed, since the pointers are
    // only valid while the library stays loaded.
    bool load() {
        // RTLD_NOW makes an unresolvable dependency fail here, where it can be reported, and not
        // at a later call. RTLD_LOCAL keeps the library's symbols out of the lookup of others.
        void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return false;
        bool ok = true;
        const auto get = [&](auto& fn, const char* name) {
            void* p = dlsym(handle, name);
            // One missing symbol fails the whole load, so a Library that is handed out has no null
            // pointers.
            ok = ok && p != nullptr;
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
        };
        get(createWriteStruct, "png_create_write_struct");
        get(createInfoStruct, "png_create_info_struct");
        get(destroyWriteStruct, "png_destroy_write_struct");
        get(setLongjmpFn, "png_set_longjmp_fn");
        get(setWriteFn, "png_set_write_fn");
        get(getIoPtr, "png_get_io_ptr");
        get(setIHDR, "png_set_IHDR");
        get(setPLTE, "png_set_PLTE");
        get(writeInfo, "png_write_info");
        get(writeRow, "png_write_row");
        get(writeEnd, "png_write_end");
        return ok;
    }
};

// Null when libpng cannot be loaded.
const Library* library() {
    // The static's initialiser runs once, so a failed load is remembered too and is not tried
    // again in this run.
    static const Library* const loaded = [] {
        static Library lib;
        return lib.load() ? &lib : nullptr;
    }();
    return loaded;
}

// Given in place of a null handler, with which libpng would print its warnings to stderr.
void quietWarning(png_structp, png_const_charp) {}

// libpng's write callback: the io pointer is the string that writeRows passed to setWriteFn, and
// each chunk of output is added at its end.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(library()->getIoPtr(png))->append(reinterpret_cast<const char*>(data), length);
}
// Memory needs no flush, but a null here would select libpng's default, which treats the io
// pointer as a FILE.
void noFlush(png_structp) {}

// One row of the image in the file's form.
void fillRow(const Image& image, int y, png_bytep row) {
    if (image.page != nullptr) {
        // Colour numbers are clamped to 15 here too, so a stray value cannot make a bad file.
        const std::uint8_t* src = image.page->pixels.data() + static_cast<std::size_t>(y) * kScreenWidth;
        for (int x = 0; x < kScreenWidth; ++x) row[x] = src[x] > 15 ? 15 : src[x];
        return;
    }
    // Rows lie width pixels apart, with no padding. The shifts drop the alpha byte: 0xFFAA5500
    // becomes the bytes AA, 55, 00.
    const std::uint32_t* src = image.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    for (int x = 0; x < image.width; ++x) {
        row[3 * x] = static_cast<png_byte>(src[x] >> 16);
        row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
        row[3 * x + 2] = static_cast<png_byte>(src[x]);
    }
}

// Only plain values live in this frame: libpng reports errors by longjmp.
bool writeRows(const Library& lib, std::string* bytes, const Image& image, png_bytep row) {
    // With no error function given, libpng's default one ends in the longjmp set up below. The
    // version string lets libpng refuse, with null, a library that does not match the headers.
    png_structp png = lib.createWriteStruct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
    if (!png) return false;
    png_infop info = lib.createInfoStruct(png);
    if (!info) {
        lib.destroyWriteStruct(&png, nullptr);
        return false;
    }
    // Must come before the calls below, as an error in one of them jumps back here. png and info
    // are set before the setjmp and not changed until cleanup, so they still hold good values
    // after the jump.
    if (setjmp(*lib.setLongjmpFn(png, longjmp, sizeof(jmp_buf)))) {
        lib.destroyWriteStruct(&png, &info);
        return false;
    }
    lib.setWriteFn(png, bytes, appendBytes, noFlush);
    const bool indexed = image.page != nullptr;
    // Depth 8 also for the 16 colours: each pixel is then one whole byte, just as fillRow leaves
    // it, with no packing.
    lib.setIHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before writeInfo, which writes the chunks that come ahead of the
    // pixels.
    if (indexed) {
        png_color palette[16];
        for (int i = 0; i < 16; ++i) {
            palette[i].red = static_cast<png_byte>(kEgaPalette[i] >> 16);
            palette[i].green = static_cast<png_byte>(kEgaPalette[i] >> 8);
            palette[i].blue = static_cast<png_byte>(kEgaPalette[i]);
        }
        lib.setPLTE(png, info, palette, 16);
    }
    lib.writeInfo(png, info);
    for (int y = 0; y < image.height; ++y) {
        fillRow(image, y, row);
        lib.writeRow(png, row);
    }
    lib.writeEnd(png, nullptr);
    lib.destroyWriteStruct(&png, &info);
    return true;
}

// After a failure part way, bytes can hold the start of a file, so callers go by the result and
// not by its content.
bool encode(const Image& image, std::string& bytes) {
    bytes.clear();
    const Library* lib = library();
    if (lib == nullptr) return false;
    // Kept in this frame and not in writeRows, and sized for the widest picture; encodeShown
    // checks the width before it gets here.
    png_byte row[kMaxShownWidth * 3];
    return writeRows(*lib, &bytes, image, row);
}
#elif defined(_WIN32)
// A COM interface released when it goes.
template <class T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p != nullptr) p->Release();
    }
    T* operator->() const { return p; }
    T** out() { return &p; }
};

// The image's pixels as WIC takes them: colour numbers (indexed) or B, G, R bytes.
std::vector<BYTE> wicPixels(const Image& image, UINT& stride) {
    const bool indexed = image.page != nullptr;
    stride = static_cast<UINT>(image.width) * (indexed ? 1u : 3u);
    std::vector<BYTE> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        BYTE* row = pixels.data() + static_cast<std::size_t>(y) * stride;
        if (indexed) {
            // Colour numbers are clamped to 15 here too, so a stray value cannot make a bad file.
            const std::uint8_t* src = image.page->pixels.data() + static_cast<std::size_t>(y) * kScreenWidth;
            for (int x = 0; x < kScreenWidth; ++x) row[x] = src[x] > 15 ? 15 : src[x];
            continue;
        }
        const std::uint32_t* src = image.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
        for (int x = 0; x < image.width; ++x) {
            // WIC's 24bppBGR wants blue first, the reverse of fillRow: 0xFFAA5500 becomes 00, 55,
            // AA.
            row[3 * x] = static_cast<BYTE>(src[x]);
            row[3 * x + 1] = static_cast<BYTE>(src[x] >> 8);
            row[3 * x + 2] = static_cast<BYTE>(src[x] >> 16);
        }
    }
    return pixels;
}

// The PNG's bytes from WIC's encoder; its objects are released on return.
bool encodeWithWic(const Image& image, std::string& bytes) {
    Com<IWICImagingFactory> factory;
    Com<IStream> stream;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> properties;
    Com<IWICPalette> palette;
    const bool indexed = image.page != nullptr;
    WICPixelFormatGUID format = indexed ? GUID_WICPixelFormat8bppIndexed : GUID_WICPixelFormat24bppBGR;
    // SetPixelFormat overwrites format with the nearest one the encoder supports. The copy shows
    // whether that is still the layout wicPixels makes; any other counts as failure.
    const WICPixelFormatGUID wanted = format;
    // The && chain stops at the first failure, so no step uses an interface that an earlier one
    // did not deliver.
    bool ok = SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out()))) &&
              SUCCEEDED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.out())) &&
              SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) &&
              SUCCEEDED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) &&
              SUCCEEDED(encoder->CreateNewFrame(frame.out(), properties.out())) &&
              SUCCEEDED(frame->Initialize(properties.p)) &&
              SUCCEEDED(frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height))) &&
              SUCCEEDED(frame->SetPixelFormat(&format)) && IsEqualGUID(format, wanted);
    if (ok && indexed) {
        WICColor colours[16];
        // WICColor is 0xAARRGGBB, so the alpha is filled in to make each entry opaque.
        for (int i = 0; i < 16; ++i) colours[i] = 0xFF000000u | kEgaPalette[i];
        ok = SUCCEEDED(factory->CreatePalette(palette.out())) &&
             SUCCEEDED(palette->InitializeCustom(colours, 16)) && SUCCEEDED(frame->SetPalette(palette.p));
    }
    if (ok) {
        UINT stride = 0;
        std::vector<BYTE> pixels = wicPixels(image, stride);
        // The frame is committed before the encoder, and both before the stream is read, as the
        // file is only complete then.
        ok = SUCCEEDED(frame->WritePixels(static_cast<UINT>(image.height), stride, static_cast<UINT>(pixels.size()),
                                          pixels.data())) &&
             SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    }
    HGLOBAL memory = nullptr;
    // The handle still belongs to the stream, created with TRUE to free it on release, so it is
    // only locked and unlocked here.
    if (ok && SUCCEEDED(::GetHGlobalFromStream(stream.p, &memory))) {
        STATSTG stat{};
        const void* data = ::GlobalLock(memory);
        // The length comes from the stream because the memory block may be larger than what was
        // written.
        ok = data != nullptr && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME));
        if (ok) bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(stat.cbSize.QuadPart));
        if (data != nullptr) ::GlobalUnlock(memory);
    } else {
        ok = false;
    }
    return ok && !bytes.empty();
}

bool encode(const Image& image, std::string& bytes) {
    bytes.clear();
    const HRESULT started = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // RPC_E_CHANGED_MODE means the thread already runs COM in another apartment model; COM is
    // usable then, so encoding goes on.
    if (FAILED(started) && started != RPC_E_CHANGED_MODE) return false;
    const bool ok = encodeWithWic(image, bytes);
    // Balances only a successful start, S_FALSE included. The interfaces were released when
    // encodeWithWic returned, which must happen before this.
    if (SUCCEEDED(started)) ::CoUninitialize();
    return ok;
}
#else
bool encode(const Image&, std::string& bytes) {
    bytes.clear();
    return false;
}
#endif

Image pictureImage(const std::uint32_t* pixels, int width, int height) {
    Image image;
    image.pixels = pixels;
    image.width = width;
    image.height = height;
    return image;
}

// The first free name from zarn3d-0001.png on in folder ("": the current one), created new.
Status writeNumbered(const std::string& bytes, const std::string& folder, std::string& name) {
    char text[32];
    for (int n = 1; n <= 9999; ++n) {
        std::snprintf(text, sizeof text, "zarn3d-%04d.png", n);
        // "shots" and "shots/" both give shots/zarn3d-0001.png. back() is reached only for a
        // folder that is not empty.
        name = folder.empty() ? std::string() : folder + (folder.back() == '/' ? "" : "/");
        name += text;
        const Result<NewFile> made = writeNewFile(name, bytes);
        ZARN3D_TRY(made);
        // Trying to create the file is itself the test for a free name, so nothing can take the
        // name between a check and the write. Otherwise the next number is tried, up to 9999.
        if (made.value() == NewFile::written) return {};
    }
    return failure("no free screenshot name");
}

constexpr std::string_view kNotEncoded = "cannot encode the picture";

// The picture's bytes.
Result<std::string> encodeShown(const std::uint32_t* pixels, int width, int height) {
    std::string bytes;
    // The size tests stand before encode because its row buffer has a fixed width and the sizes
    // are cast to unsigned there.
    if (width <= 0 || height <= 0 || width > kMaxShownWidth || !encode(pictureImage(pixels, width, height), bytes))
        return failure(std::string(kNotEncoded));
    return bytes;
}

}  // namespace

bool encodePagePng(const Page& page, std::string& bytes) {
    Image image;
    image.page = &page;
    return encode(image, bytes);
}

Status writePagePng(const Page& page, const std::string& path) {
    std::string bytes;
    if (!encodePagePng(page, bytes)) return failure(std::string(kNotEncoded));
    return replaceFile(path, bytes);
}

Status writeNumberedPng(const Page& page, std::string& name) {
    std::string bytes;
    if (!encodePagePng(page, bytes)) return failure(std::string(kNotEncoded));
    return writeNumbered(bytes, std::string(), name);
}

Status writePicturePng(const std::uint32_t* pixels, int width, int height, const std::string& path) {
    const Result<std::string> bytes = encodeShown(pixels, width, height);
    ZARN3D_TRY(bytes);
    return replaceFile(path, bytes.value());
}

Status writeNumberedPicturePng(const std::uint32_t* pixels, int width, int height, const std::string& folder,
                               std::string& name) {
    const Result<std::string> bytes = encodeShown(pixels, width, height);
    ZARN3D_TRY(bytes);
    return writeNumbered(bytes.value(), folder, name);
}

}  // namespace platform
