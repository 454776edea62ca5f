/*
 * Forwards each call on an opaque window pointer to the real classroom window when its header can
 * be found at compile time, and otherwise compiles the same functions with empty bodies. Callers
 * know KyMainWindow by forward declaration alone, so creating, deleting and converting it has to
 * happen here, where the type is complete. The create call may return null, and the calls that act
 * on a window accept that.
 */
#include "kyclassroomfactory.h"

#if __has_include("kymainwindow.h")
#include "kymainwindow.h"

KyMainWindow *createClassroomWindow(KySignalHandle *signal, const QString &clientVersion)
{
    return new KyMainWindow(signal, clientVersion, nullptr);
}
// The implicit conversion to a base class needs the full class definition, which callers holding a
// forward declaration don't have.
QObject *classroomObject(KyMainWindow *window) { return window; }
QWidget *classroomWidget(KyMainWindow *window) { return window; }
void deleteClassroomWindow(KyMainWindow *window) { delete window; }
void showClassroomWindow(KyMainWindow *window) { if (window) window->showAndActivate(); }
void checkClassroomDevice(KyMainWindow *window) { if (window) window->onCheckDevice(); }
void tellClassroomNotLoggedIn(KyMainWindow *window) { if (window) window->signalNotLogin(); }
void disconnectClassroomWindow(KyMainWindow *window) { if (window) window->disConnects(); }
// A null window counts as not leaving.
bool classroomIsLeaving(KyMainWindow *window) { return window && window->isleaving(); }
void handleClassroomLoginConflict(KyMainWindow *window) { if (window) window->handleLoginConflict(); }

#else

KyMainWindow *createClassroomWindow(KySignalHandle *, const QString &) { return nullptr; }
QObject *classroomObject(KyMainWindow *) { return nullptr; }
QWidget *classroomWidget(KyMainWindow *) { return nullptr; }
void deleteClassroomWindow(KyMainWindow *) {}
void showClassroomWindow(KyMainWindow *) {}
void checkClassroomDevice(KyMainWindow *) {}
void tellClassroomNotLoggedIn(KyMainWindow *) {}
void disconnectClassroomWindow(KyMainWindow *) {}
bool classroomIsLeaving(KyMainWindow *) { return false; }
void handleClassroomLoginConflict(KyMainWindow *) {}

#endif
