#pragma once
// What the monitor's windows share on Windows: the small images drawn at run
// time (no image file travels with the program), the fonts, the painting of
// a button with an image beside its caption, handles that free themselves,
// and the dispatch of the messages that are waiting.
#include "platform/win32/Wide.h"
// windows.h maps MessageBox to MessageBoxW; the engine's UserInterface has a
// MessageBox of its own, which must keep its name in every file.
#undef MessageBox

#include <utility>

namespace velmora::app {

// A handle of the system's user interface, freed by `Free` when it goes.
template <typename Handle, auto Free>
class UniqueUiHandle {
public:
    UniqueUiHandle() = default;
    explicit UniqueUiHandle(Handle handle) : handle_(handle) {}
    ~UniqueUiHandle() { Reset(); }
    UniqueUiHandle(UniqueUiHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueUiHandle& operator=(UniqueUiHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    UniqueUiHandle(const UniqueUiHandle&) = delete;
    UniqueUiHandle& operator=(const UniqueUiHandle&) = delete;

    Handle Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void Reset(Handle handle = nullptr) {
        if (handle_) Free(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = nullptr;
};

inline void FreeIcon(HICON icon) { ::DestroyIcon(icon); }
inline void FreeFont(HFONT font) { ::DeleteObject(font); }
inline void FreeMenu(HMENU menu) { ::DestroyMenu(menu); }
using UniqueIcon = UniqueUiHandle<HICON, FreeIcon>;
using UniqueFont = UniqueUiHandle<HFONT, FreeFont>;
using UniqueMenu = UniqueUiHandle<HMENU, FreeMenu>;

// The images, each drawn at `size` pixels square. `greyed` draws the image
// as a disabled control shows it.
enum class Image { Application, Restart, Reset, Minimize, Tick };
UniqueIcon DrawIcon(Image image, int size, bool greyed = false);

// The user's message font (what dialogs are written in), at
// `pixelHeight` pixels when it is not 0, bold at will, and narrowed to
// `averageWidth` pixels a character when that is not 0.
UniqueFont MessageFont(int pixelHeight = 0, bool bold = false, int averageWidth = 0);
// A font by its face name and size in points, for this screen.
UniqueFont PointFont(const wchar_t* face, int points);

// WM_DRAWITEM of an owner-drawn push button: the image (16 x 16) and the
// caption side by side, centred; greyed while the button is disabled.
void DrawImageButton(const DRAWITEMSTRUCT& item, HICON image, HICON greyedImage);

// Dispatches every message of this thread that is waiting, then returns
// true. A quit request met on the way is put back for the loop that ends the
// program and nothing after it is dispatched; the result is then false.
bool DispatchWaitingMessages();

}   // namespace velmora::app
