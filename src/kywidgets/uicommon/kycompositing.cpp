#include "kycompositing.h"

#include <QWidget>

namespace KyCompositing {

void setTranslucentWindow(QWidget *window)
{
    if (running()) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    window->setAttribute(Qt::WA_TranslucentBackground, false);
    window->setAutoFillBackground(true);
}

} // namespace KyCompositing
