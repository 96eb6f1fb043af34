/*
 * Loads the application icon from whichever of its four sizes are present in the Qt resources, and
 * the banner picture.
 */
#include "app/wizard/WizardResources.h"

namespace app::wizard {

QIcon LoadAppIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 256}) {
        QPixmap picture(QStringLiteral(":/icons/app-%1.png").arg(size));
        if (!picture.isNull()) icon.addPixmap(picture);
    }
    return icon;
}

QPixmap LoadBanner() { return QPixmap(QStringLiteral(":/images/banner.png")); }

}  // namespace app::wizard
