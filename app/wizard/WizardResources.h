// The pictures of resources/resources.qrc: the application icon (128) and the banner of
// the last page (133, 164 x 290).
#pragma once

#include <QIcon>
#include <QPixmap>

namespace app::wizard {

// Null icon or pixmap when the resources are not compiled into the program.
QIcon LoadAppIcon();
QPixmap LoadBanner();

}  // namespace app::wizard
