#include "kycompositing.h"

#include <QX11Info>

namespace KyCompositing {

bool running()
{
    // Other platforms (the offscreen one of tests, Wayland) compose by themselves.
    if (!QX11Info::isPlatformX11())
        return true;
    return QX11Info::isCompositingManagerRunning();
}

} // namespace KyCompositing
