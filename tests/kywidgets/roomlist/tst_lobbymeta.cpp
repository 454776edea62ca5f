// The flow controller connects the lobby windows by signature text: every documented
// signal and slot must resolve through the meta-object system.
#include "login/kyloginwindow.h"
#include "roomlist/kycourseitemwidget.h"
#include "roomlist/kycourselistwidget.h"
#include "roomlist/kyenterroomwaitwindow.h"

#include <QtTest>

// Lets a meta-object pointer travel through the test table, which stores its values as QVariant.
// It has to stand at global scope, before the class that uses the type.
Q_DECLARE_METATYPE(const QMetaObject *)

class TestLobbyMeta : public QObject
{
    Q_OBJECT
private slots:
    // Uses the static meta-objects, so no window is created and no service is needed. A new signal
    // or slot that is connected by text belongs in its class's row.
    void methodsResolve_data()
    {
        QTest::addColumn<const QMetaObject *>("meta");
        QTest::addColumn<QStringList>("methods"); // "s:" signal, "m:" slot
        QTest::newRow("KyLoginWindow")
            << &KyLoginWindow::staticMetaObject
            << QStringList{"s:sigQuit()", "s:sigRequestLogin(QString,QString,int,int)", "s:sigLoginFinished()",
                           "m:onHelpClicked()", "m:onCloseWindow()", "m:onPeekClicked()", "m:onForgetPasswordClicked()",
                           "m:onCommonLoginClicked()", "m:onVIPLoginClicked()", "m:onSwitchBtClicked()",
                           "m:onLoginBtClicked()", "m:onEditUserTextChanged(QString)",
                           "m:onEditPasswordTextChanged(QString)", "m:OnLiuxue()", "m:OnKaoyan()"};
        QTest::newRow("KyEnterRoomWaitWindow")
            << &KyEnterRoomWaitWindow::staticMetaObject
            << QStringList{"s:sigRoomVerifyFailed()", "s:sigRoomVerifyRetry()", "m:onBtIknowClicked()",
                           "m:onBtRetryClicked()"};
        // The lookup also searches base classes, so a name listed here, such as accepted(), may be
        // inherited rather than declared by the widget itself.
        QTest::newRow("KyCourseListWidget")
            << &KyCourseListWidget::staticMetaObject
            << QStringList{"s:getPage(int)", "s:courseClicked()", "s:detectionClicked()", "s:help()",
                           "m:onTimeout()", "m:onCourseClicked(KyCourseInfo)", "m:onRefreshPage()",
                           "m:openMoreCourse()", "m:onCloseWidget()", "m:onRoomlistReady(TekoResult,QVariantMap)",
                           "s:accepted()", "s:rejected()"};
        QTest::newRow("KyCourseItemWidget")
            << &KyCourseItemWidget::staticMetaObject
            << QStringList{"s:courseClicked(KyCourseInfo)", "m:onSetTime()", "m:onStartClicked()"};
    }
    void methodsResolve()
    {
        QFETCH(const QMetaObject *, meta);
        QFETCH(QStringList, methods);
        for (const QString &entry : methods) {
            // Drops the two-character mark, so "s:sigQuit()" becomes "sigQuit()". The lookup
            // compares exact text, hence the normalized form, which settles spacing and const
            // references in the arguments.
            const QByteArray signature = QMetaObject::normalizedSignature(entry.mid(2).toLatin1().constData());
            // Signals and slots are searched apart, so a slot that became a signal, or a plain
            // method, is not found and gives -1. An entry without "s:" counts as a slot.
            const int index = entry.startsWith("s:") ? meta->indexOfSignal(signature) : meta->indexOfSlot(signature);
            // The first missing signature ends its row and is named in the message; the other
            // classes are still checked.
            QVERIFY2(index >= 0, signature.constData());
        }
    }
};

QTEST_MAIN(TestLobbyMeta)
#include "tst_lobbymeta.moc"
