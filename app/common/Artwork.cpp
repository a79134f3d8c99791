#include "app/common/Artwork.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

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
    case Image::ApplicationAlarm: {
        // The application's image with a warning sign over its top right
        // corner, large enough to read at the tray's 16 pixels.
        std::vector<Layer> layers = Design(Image::Application);
        const Colour dark{60, 40, 0}, amber{250, 190, 20};
        layers.push_back({Polygon({{46, 0}, {64, 34}, {28, 34}}), dark});
        layers.push_back({Polygon({{46, 6}, {59, 30}, {33, 30}}), amber});
        layers.push_back({Line({46, 13}, {46, 21}, 4.5), dark});
        layers.push_back({Disc({46, 26.5}, 2.4), dark});
        return layers;
    }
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

// Straight (not premultiplied) 0xAARRGGBB pixels, top row first: how a
// Windows icon's 32-bit colour bitmap and Qt's ARGB32 image both hold them.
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

std::vector<uint32_t> RenderImage(Image image, int size, bool greyed) { return Render(Design(image), size, greyed); }

}   // namespace velmora::app
