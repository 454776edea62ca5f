// The address the program was opened with, as the flow controller receives it.
#include <QtTest>

#include "qtsingleapplication.h"

// Checks which address counts as the one the program was opened with: the table-driven test passes
// argument lists to a static parser, and the other test sends file-open events to a live
// application object and reads the address back after each.
class TestOpenUrl : public QObject
{
    Q_OBJECT
private slots:
    void fromArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("url");
        QTest::addRow("none") << QStringList{"TekoClient"} << QString();
        QTest::addRow("link") << QStringList{"TekoClient", "tekoclient://?dXNlcklkPTE."} << "tekoclient://?dXNlcklkPTE.";
        // The scheme matches in any letter case, and the address comes back as it was written.
        QTest::addRow("scheme in capitals") << QStringList{"TekoClient", "TekoClient://?x"} << "TekoClient://?x";
        QTest::addRow("after an option") << QStringList{"TekoClient", "-style", "fusion", "tekoclient://?y"} << "tekoclient://?y";
        QTest::addRow("other scheme") << QStringList{"TekoClient", "https://tekoclient.example/?z"} << QString();
        QTest::addRow("plain word") << QStringList{"TekoClient", "tekoclient"} << QString();
        // The first entry is skipped even when it begins with the scheme.
        QTest::addRow("program name is no link") << QStringList{"tekoclient:/bin/x"} << QString();
    }
    void fromArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, url);
        QCOMPARE(QtSingleApplication::openUrlFromArguments(arguments), url);
    }

    // A file-open event of the desktop replaces the address.
    void fileOpenEvent()
    {
        // QApplication keeps referring to argc and argv, so both must outlive app.
        int argc = 1;
        char name[] = "TekoClient";
        char *argv[] = {name, nullptr};
        QtSingleApplication app(argc, argv, true);
        QCOMPARE(app.getOpenUrl(), QString());
        QFileOpenEvent other(QUrl(QStringLiteral("file:///tmp/a.txt")));
        // sendEvent delivers before it returns, so the result can be compared without waiting.
        QCoreApplication::sendEvent(&app, &other);
        QCOMPARE(app.getOpenUrl(), QString());
        QFileOpenEvent link(QUrl(QStringLiteral("tekoclient://?abc")));
        QCoreApplication::sendEvent(&app, &link);
        QCOMPARE(app.getOpenUrl(), QStringLiteral("tekoclient://?abc"));
    }
};

// This main creates no application object, which leaves fileOpenEvent free to construct its own;
// Qt allows one at a time.
QTEST_APPLESS_MAIN(TestOpenUrl)
#include "tst_openurl.moc"
