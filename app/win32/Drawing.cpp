#include "app/win32/Drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace velmora::app {

namespace {

// Every image is designed on a 64 x 64 grid (y pointing down) as layers of
// shapes painted one over the other, and rendered at the size asked for with
// 4 x 4 samples a pixel, so small sizes keep smooth edges.
struct Point {
    double x, y;
};
using Shape = std::function<bool(Point)>;
struct Colour {
    uint8_t r, g, b;
};
struct Layer {
    Shape shape;
    Colour colour;
};

double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A stroke from a to b, `width` wide with round ends.
Shape Line(Point a, Point b, double width) {
    return [=](Point p) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length2 = dx * dx + dy * dy;
        double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        return Distance(p, {a.x + t * dx, a.y + t * dy}) <= width / 2;
    };
}

Shape Polyline(std::vector<Point> points, double width) {
    return [points = std::move(points), width](Point p) {
        for (size_t i = 1; i < points.size(); ++i)
            if (Line(points[i - 1], points[i], width)(p)) return true;
        return false;
    };
}

// A filled polygon (even-odd rule).
Shape Polygon(std::vector<Point> corners) {
    return [corners = std::move(corners)](Point p) {
        bool inside = false;
        for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const Point a = corners[i], b = corners[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        }
        return inside;
    };
}

Shape Rectangle(double left, double top, double width, double height) {
    return [=](Point p) { return p.x >= left && p.x <= left + width && p.y >= top && p.y <= top + height; };
}

Shape Disc(Point centre, double radius) {
    return [=](Point p) { return Distance(p, centre) <= radius; };
}

// The outline of an ellipse with half-axes a and b, `width` wide.
Shape EllipseRing(Point centre, double a, double b, double width) {
    return [=](Point p) {
        const double dx = p.x - centre.x, dy = p.y - centre.y;
        const double outer = std::pow(dx / (a + width / 2), 2) + std::pow(dy / (b + width / 2), 2);
        const double inner = std::pow(dx / (a - width / 2), 2) + std::pow(dy / (b - width / 2), 2);
        return outer <= 1 && inner >= 1;
    };
}

// An arc of a circle from `from` to `to` degrees, counter-clockwise as on
// paper (0 = right), `width` wide.
Shape Arc(Point centre, double radius, double from, double to, double width) {
    return [=](Point p) {
        if (std::abs(Distance(p, centre) - radius) > width / 2) return false;
        double angle = std::atan2(centre.y - p.y, p.x - centre.x) * 180 / std::numbers::pi;
        if (angle < from) angle += 360;
        return angle >= from && angle <= to;
    };
}

// An arrow head whose point is at `tip`, pointing along `direction`
// (degrees, counter-clockwise as on paper).
Shape ArrowHead(Point tip, double direction, double length) {
    const double r = direction * std::numbers::pi / 180;
    const Point along{std::cos(r), -std::sin(r)}, across{-along.y, along.x};
    const Point base{tip.x - along.x * length, tip.y - along.y * length};
    return Polygon({tip,
                    {base.x + across.x * length * 0.6, base.y + across.y * length * 0.6},
                    {base.x - across.x * length * 0.6, base.y - across.y * length * 0.6}});
}

std::vector<Layer> Design(Image image) {
    switch (image) {
    case Image::Application: {
        // A manifest sheet with a cargo truck in front of it.
        const Colour paper{250, 250, 245}, edge{40, 70, 120}, truck{20, 110, 190}, wheel{35, 35, 35};
        const std::vector<Point> sheet{{10, 4}, {40, 4}, {52, 16}, {52, 46}, {10, 46}};
        std::vector<Point> closed = sheet;
        closed.push_back(sheet.front());
        return {
            {Polygon(sheet), paper},
            {Polyline(closed, 2.5), edge},
            {Polyline({{40, 4}, {40, 16}, {52, 16}}, 2.5), edge},
            {Line({16, 14}, {34, 14}, 2.5), {150, 160, 180}},
            {Line({16, 21}, {34, 21}, 2.5), {150, 160, 180}},
            {Line({16, 28}, {34, 28}, 2.5), {150, 160, 180}},
            {Rectangle(3, 33, 38, 20), edge},   // cargo box with its edge
            {Rectangle(5, 35, 34, 16), truck},
            {Rectangle(39, 39, 20, 14), edge},   // cab
            {Rectangle(41, 41, 16, 10), truck},
            {Rectangle(47, 42, 8, 5), {200, 230, 255}},   // windscreen
            {Disc({14, 54}, 7), paper},
            {Disc({28, 54}, 7), paper},
            {Disc({50, 54}, 7), paper},
            {Disc({14, 54}, 5.5), wheel},
            {Disc({28, 54}, 5.5), wheel},
            {Disc({50, 54}, 5.5), wheel},
        };
    }
    case Image::Restart: {
        // A green circular arrow: run again.
        const Colour green{30, 140, 60};
        return {{Arc({32, 32}, 20, 60, 340, 8), green}, {ArrowHead({54, 50}, -80, 16), green}};
    }
    case Image::Reset:
        // A red zero being wiped: the counters go back to nothing.
        return {{EllipseRing({32, 32}, 14, 24, 7), {200, 40, 40}}, {Line({8, 56}, {56, 8}, 6), {60, 60, 60}}};
    case Image::Minimize: {
        // A blue arrow down onto a bar: put the window away.
        const Colour blue{30, 90, 180};
        return {{Line({32, 6}, {32, 32}, 8), blue},
                {ArrowHead({32, 48}, -90, 18), blue},
                {Line({10, 56}, {54, 56}, 7), {60, 60, 60}}};
    }
    case Image::Tick:
        // The green tick of "OK".
        return {{Polyline({{12, 34}, {26, 48}, {52, 16}}, 10), {0, 150, 0}}};
    }
    return {};
}

// Straight (not premultiplied) BGRA pixels, top row first, as an icon's
// 32-bit colour bitmap holds them.
std::vector<uint32_t> Render(const std::vector<Layer>& layers, int size, bool greyed) {
    constexpr int kSamples = 4;
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size, 0);
    const double scale = 64.0 / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;   // premultiplied while composing
            for (const Layer& layer : layers) {
                int hits = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                        hits += layer.shape({(x + (sx + 0.5) / kSamples) * scale, (y + (sy + 0.5) / kSamples) * scale});
                const double cover = static_cast<double>(hits) / (kSamples * kSamples);
                if (cover == 0) continue;
                Colour c = layer.colour;
                if (greyed) {
                    // Lighter and without colour, as disabled images look.
                    const auto grey =
                        static_cast<uint8_t>(std::min(255.0, 110 + 0.45 * (0.3 * c.r + 0.59 * c.g + 0.11 * c.b)));
                    c = {grey, grey, grey};
                }
                r = c.r * cover + r * (1 - cover);
                g = c.g * cover + g * (1 - cover);
                b = c.b * cover + b * (1 - cover);
                a = cover + a * (1 - cover);
            }
            if (a <= 0) continue;
            auto channel = [a](double premultiplied) {
                return static_cast<uint32_t>(std::lround(std::clamp(premultiplied / a, 0.0, 255.0)));
            };
            const auto alpha = static_cast<uint32_t>(std::lround(a * 255));
            pixels[static_cast<size_t>(y) * size + x] = alpha << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
        }
    }
    return pixels;
}

}   // namespace

UniqueIcon DrawIcon(Image image, int size, bool greyed) {
    const std::vector<uint32_t> pixels = Render(Design(image), size, greyed);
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
    if (!colour) return {};
    std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(bits));
    // The mask is all zero: the colour bitmap's alpha says what shows.
    std::vector<uint8_t> zeros(static_cast<size_t>((size + 15) / 16 * 2) * size, 0);
    HBITMAP mask = ::CreateBitmap(size, size, 1, 1, zeros.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    UniqueIcon icon(mask ? ::CreateIconIndirect(&info) : nullptr);
    ::DeleteObject(colour);
    if (mask) ::DeleteObject(mask);
    return icon;
}

UniqueFont MessageFont(int pixelHeight, bool bold, int averageWidth) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW font{};
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) font = metrics.lfMessageFont;
    else ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    if (pixelHeight > 0) {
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
    const int shift = pushed ? 1 : 0;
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
        RECT focus = item.rcItem;
        ::InflateRect(&focus, -4, -4);
        ::DrawFocusRect(dc, &focus);
    }
}

bool DispatchWaitingMessages() {
    MSG message;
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
