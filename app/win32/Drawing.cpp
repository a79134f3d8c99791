/*
 * Provides Win32 helpers for registering window classes, drawing 32-bit icons with alpha, making
 * fonts and painting image buttons. The helpers also drain the thread's message queue without
 * swallowing a quit request.
 */
#include "app/win32/Drawing.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmora::app {

void RegisterWindowClass(const std::wstring& name, WNDPROC procedure) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    // GetClassInfoExW succeeds only for a name already registered in this module, so that class is
    // reused.
    if (::GetClassInfoExW(instance, name.c_str(), &cls)) return;
    // Cleared again so that nothing GetClassInfoExW wrote is carried into the new class.
    cls = WNDCLASSEXW{};
    cls.cbSize = sizeof cls;
    cls.hInstance = instance;
    cls.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));   // IDC_ARROW
    // By Win32 convention a system colour index plus one is accepted in place of a brush handle.
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpfnWndProc = procedure;
    cls.lpszClassName = name.c_str();
    // A class that cannot be registered shows as the window that cannot be
    // created, which names the system's reason.
    ::RegisterClassExW(&cls);
}

// RenderImage's pixels are copied as they are into a 32-bit DIB whose masks read each value as
// alpha, red, green and blue from the high byte down.
UniqueIcon DrawIcon(Image image, int size, bool greyed) {
    const std::vector<uint32_t> pixels = RenderImage(image, size, greyed);
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = size;
    header.bV5Height = -size;   // top row first
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HBITMAP colour =
        ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    // Without the colour bitmap the result is an empty icon.
    if (!colour) return {};
    std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(bits));
    // The mask is all zero: the colour bitmap's alpha says what shows.
    std::vector<uint8_t> zeros(static_cast<size_t>((size + 15) / 16 * 2) * size, 0);
    HBITMAP mask = ::CreateBitmap(size, size, 1, 1, zeros.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    // CreateIconIndirect copies both bitmaps, so they are deleted below whether or not the icon
    // was made.
    UniqueIcon icon(mask ? ::CreateIconIndirect(&info) : nullptr);
    ::DeleteObject(colour);
    if (mask) ::DeleteObject(mask);
    return icon;
}

UniqueFont MessageFont(int pixelHeight, bool bold, int averageWidth) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW font{};
    // Falls back to the stock GUI font when the system metrics cannot be read.
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) font = metrics.lfMessageFont;
    else ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    if (pixelHeight > 0) {
        // A negative height asks for the character height in pixels; the width is reset so the
        // face keeps its own proportions unless averageWidth sets one.
        font.lfHeight = -pixelHeight;
        font.lfWidth = 0;
    }
    if (bold) font.lfWeight = FW_BOLD;
    if (averageWidth > 0) font.lfWidth = averageWidth;
    return UniqueFont(::CreateFontIndirectW(&font));
}

UniqueFont PointFont(const wchar_t* face, int points) {
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    LOGFONTW font{};
    // Points become pixels for the screen's DPI: 9 points at 96 DPI gives 9 * 96 / 72 = 12, stored
    // as -12.
    font.lfHeight = -::MulDiv(points, dpi, 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    ::lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return UniqueFont(::CreateFontIndirectW(&font));
}

void DrawImageButton(const DRAWITEMSTRUCT& item, HICON image, HICON greyedImage) {
    constexpr int kImage = 16, kGap = 4;
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    ::DrawFrameControl(dc, &area, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (pushed ? DFCS_PUSHED : 0));

    wchar_t caption[128] = L"";
    ::GetWindowTextW(item.hwndItem, caption, static_cast<int>(std::size(caption)));
    HGDIOBJ previousFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
    RECT measure{0, 0, 0, 0};
    ::DrawTextW(dc, caption, -1, &measure, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    const int textWidth = measure.right - measure.left;
    // A pushed button moves its image and caption one pixel right and down.
    const int shift = pushed ? 1 : 0;
    // Centres the block of image, gap and caption: a 100-pixel area with 40-pixel text puts the
    // image (100 - 16 - 4 - 40) / 2 = 20 pixels in; a wider caption starts at the left edge.
    const int left =
        area.left + std::max(0, static_cast<int>(area.right - area.left - kImage - kGap - textWidth) / 2) + shift;
    const int middle = (area.top + area.bottom) / 2 + shift;
    ::DrawIconEx(dc, left, middle - kImage / 2, disabled ? greyedImage : image, kImage, kImage, 0, nullptr, DI_NORMAL);
    RECT text{left + kImage + kGap, area.top + shift, area.right, area.bottom + shift};
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    ::DrawTextW(dc, caption, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    ::SelectObject(dc, previousFont);
    if (item.itemState & ODS_FOCUS) {
        // The focus rectangle is measured from the whole item, 4 pixels inside it.
        RECT focus = item.rcItem;
        ::InflateRect(&focus, -4, -4);
        ::DrawFocusRect(dc, &focus);
    }
}

bool DispatchWaitingMessages() {
    MSG message;
    // PM_REMOVE takes each message off the queue, so the loop ends once the queue is empty.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Only the message loop may end the program: the request goes
            // back to the queue, where the loop (or the next dispatch) finds
            // it.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return true;
}

}   // namespace velmora::app
