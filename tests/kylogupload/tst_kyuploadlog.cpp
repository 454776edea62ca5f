/*
 * Calls the message handler directly with hand-built contexts and checks the bytes each call adds
 * to the log file. The setup step creates the logger first, because the data rows measure a file
 * that must already exist. Each row gives a message type, a function signature and a text, with
 * the record it should produce; a row is judged only by what was appended during its own call, so
 * earlier records don't matter.
 */
#include <QtTest>

#include "kytest.h"
#include "kyuploadlog.h"

// The tool's message handler writes into Resources/logs/uploadlogs of the
// throw-away bundle this test runs in.
class TestKyUploadLog : public QObject
{
    Q_OBJECT

    QString logFile() const
    {
        return KyTest::resourcesDir() + QStringLiteral("/logs/uploadlogs/log_upload.log");
    }

private slots:
    // QtTest runs this before the data rows and skips them if it fails, so no row measures a
    // missing file.
    void initTestCase()
    {
        QVERIFY2(!KyTest::bundleDir().isEmpty(), "runs inside a staged bundle");
        kyUploadLog::instance();
        QVERIFY(QFileInfo::exists(logFile()));
    }

    void records_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected"); // empty: dropped

        QTest::addRow("member function") << int(QtDebugMsg) << QByteArray("void KyLogUpLoad::upLoad()")
                                         << QStringLiteral("one") << QStringLiteral("[Debug]|[ky.cpp][12][KyLogUpLoad::upLoad] one");
        // The name kept lies between the blank before the scope and the opening parenthesis, here
        // kyHttpUploadLog::remoteUrl; blanks inside the arguments and the trailing const must not
        // move either end.
        QTest::addRow("const member with arguments")
            << int(QtWarningMsg) << QByteArray("QString kyHttpUploadLog::remoteUrl(int, const QString&) const")
            << QStringLiteral("two") << QStringLiteral("[Warning]|[ky.cpp][12][kyHttpUploadLog::remoteUrl] two");
        QTest::addRow("no blank before the scope") << int(QtInfoMsg) << QByteArray("KyLogUpLoad::upLoad()")
                                                   << QStringLiteral("three")
                                                   << QStringLiteral("[Info]|[ky.cpp][12][KyLogUpLoad::upLoad()] three");
        // Without "::" the whole signature stays. The "%1 %2" in the text must come out literally,
        // not be taken for placeholders.
        QTest::addRow("free function") << int(QtCriticalMsg) << QByteArray("int main(int, char**)")
                                       << QStringLiteral("four %1 %2")
                                       << QStringLiteral("[Critical]|[ky.cpp][12][int main(int, char**)] four %1 %2");
        QTest::addRow("no function") << int(QtDebugMsg) << QByteArray() << QString::fromUtf8("进程已经存在！")
                                     << QString::fromUtf8("[Debug]|[ky.cpp][12][] 进程已经存在！");
        QTest::addRow("render hint") << int(QtDebugMsg) << QByteArray("void f()")
                                     << QStringLiteral("QPainter::setRenderHint: x") << QString();
        QTest::addRow("libpng warning") << int(QtWarningMsg) << QByteArray("void f()")
                                        << QStringLiteral("libpng warning: iCCP") << QString();
        // The same prefix is dropped as a warning in the row above, but is kept at debug level.
        QTest::addRow("libpng as debug") << int(QtDebugMsg) << QByteArray("void f()")
                                         << QStringLiteral("libpng note") << QStringLiteral("[Debug]|[ky.cpp][12][void f()] libpng note");
        QTest::addRow("backing store warning") << int(QtWarningMsg) << QByteArray("void f()")
                                               << QStringLiteral("QBackingStore::endPaint() called") << QString();
    }

    void records()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, function);
        QFETCH(QString, message);
        QFETCH(QString, expected);

        const qint64 before = QFileInfo(logFile()).size();
        // constData() of a null array points to an empty string, so the null case needs its own
        // branch to hand over a real nullptr.
        const QMessageLogContext context("/src/tool/ky.cpp", 12, function.isNull() ? nullptr : function.constData(),
                                         "default");
        kyMessageOutput(QtMsgType(type), context, message);
        const QString written = QString::fromUtf8(KyTest::readFile(logFile()).mid(before));
        if (expected.isEmpty()) {
            QCOMPARE(written, QString());
            return;
        }
        // The bar marks where the timestamp goes, so no expected text may contain a bar of its
        // own.
        const QStringList parts = expected.split(QLatin1Char('|'));
        // The time can't be predicted, so only its shape is matched; the last group takes one to
        // three digits, as in "-7" or "-042".
        const QRegularExpression record(
            QLatin1Char('^') + QRegularExpression::escape(parts.at(0))
            + QStringLiteral("\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d-\\d{1,3}\\]")
            + QRegularExpression::escape(parts.at(1)) + QStringLiteral("\\r\\n\\r\\n$"));
        QVERIFY2(record.match(written).hasMatch(), qPrintable(written));
    }
};

QTEST_GUILESS_MAIN(TestKyUploadLog)
#include "tst_kyuploadlog.moc"
