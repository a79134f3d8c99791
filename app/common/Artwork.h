#pragma once
// The monitor's own small images, described once and drawn at run time so
// that no image file has to travel with the program: each is designed on a
// 64 x 64 grid as layers of shapes painted one over the other, and rendered
// here into pixels that either toolkit turns into its own icon.
#include <cstdint>
#include <vector>

namespace velmora::app {

enum class Image {
    Application,        // the window, the tray and the message boxes
    ApplicationAlarm,   // the tray while "Pendências" holds an alarm: with a warning mark
    Restart,            // "Reiniciar"
    Reset,              // "Zerar Valores"
    Minimize,           // "Minimizar"
    Tick,               // "OK" of the notice window
};

// The image `size` pixels square: straight (not premultiplied) 0xAARRGGBB
// pixels, top row first, sampled 4 x 4 times a pixel so that small sizes
// keep smooth edges. `greyed` draws it as a disabled control shows it.
std::vector<uint32_t> RenderImage(Image image, int size, bool greyed = false);

// The sizes an icon carries, for the window, the buttons and the
// notification area.
inline constexpr int kIconSizes[] = {16, 20, 24, 32, 48, 64};

}   // namespace velmora::app
