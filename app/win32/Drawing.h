#pragma once
// What the monitor's windows share on Windows: their window classes, the
// images of app/common/Artwork.h as icons, the fonts, the painting of a
// button with an image beside its caption, handles that free themselves, the
// object behind each window, and the dispatch of the messages that are
// waiting.
#include <string>

#include "app/common/Artwork.h"
#include "platform/win32/Wide.h"

namespace velmora::app {

inline void FreeIcon(HICON icon) { ::DestroyIcon(icon); }
inline void FreeFont(HFONT font) { ::DeleteObject(font); }
inline void FreeMenu(HMENU menu) { ::DestroyMenu(menu); }
using UniqueIcon = platform::win32::UniqueResource<HICON, FreeIcon>;
using UniqueFont = platform::win32::UniqueResource<HFONT, FreeFont>;
using UniqueMenu = platform::win32::UniqueResource<HMENU, FreeMenu>;

// Registers the window class `name` of this program, its windows handled by
// `procedure`: the arrow cursor, the background of a dialog. A class lives as
// long as the process, so a name already registered is left as it is.
void RegisterWindowClass(const std::wstring& name, WNDPROC procedure);

// The object a window of ours belongs to, for its window procedure: handed
// over as CreateWindowExW's last argument and kept in the window's user data
// from WM_NCCREATE on. At WM_NCDESTROY it is returned a last time and
// forgotten. Null for messages that come before WM_NCCREATE.
template <class Owner>
Owner* OwnerOf(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* owner = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
        return owner;
    }
    auto* owner = reinterpret_cast<Owner*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return owner;
}

// An image as an icon `size` pixels square. `greyed` draws the image as a
// disabled control shows it.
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
