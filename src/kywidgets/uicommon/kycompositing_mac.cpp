#include "kycompositing.h"

namespace KyCompositing {

bool running()
{
    // The window server always composes.
    return true;
}

} // namespace KyCompositing
