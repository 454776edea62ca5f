#pragma once

#include <QString>

class KyMainWindow;
class KySignalHandle;
class QObject;
class QWidget;

// The flow controller reaches the classroom window only through these calls, so it
// builds whether or not the classroom window is part of the program yet. Without
// it, createClassroomWindow returns null and the others do nothing.
KyMainWindow *createClassroomWindow(KySignalHandle *signal, const QString &clientVersion);
QObject *classroomObject(KyMainWindow *window);
QWidget *classroomWidget(KyMainWindow *window);
void deleteClassroomWindow(KyMainWindow *window);
void showClassroomWindow(KyMainWindow *window);
void checkClassroomDevice(KyMainWindow *window);
void tellClassroomNotLoggedIn(KyMainWindow *window);
void disconnectClassroomWindow(KyMainWindow *window);
bool classroomIsLeaving(KyMainWindow *window);
void handleClassroomLoginConflict(KyMainWindow *window);
