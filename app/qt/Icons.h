#pragma once
// The monitor's images (app/common/Artwork.h) as Qt icons.
#include <QIcon>

#include "app/common/Artwork.h"

namespace velmora::app {

// The image at every size of kIconSizes; Qt greys it by itself on a
// disabled control.
QIcon IconOf(Image image);

}   // namespace velmora::app
