// The address table: settings file first, compiled-in copy behind every empty key.
// Each case runs this program again as a child, because the table is read once per
// process.
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <kyoption.h>
#include <kyserveraddress.h>

#include "kytest.h"

namespace {

// Checks the address table by letting a child process print it as JSON and comparing that output
// in the parent. main() decides the role: with --print-table it writes tableAsJson() to standard
// output and exits, otherwise it runs the tests. The tests prepare the settings file first and
// then call runChild(), which starts the same executable and parses what it prints. The file on
// disk is the state the two processes share, so it must be in place before each child starts.
QJsonObject tableAsJson()
{
    // The table is touched here and nowhere in the test cases, so the parent compares only what a
    // child has loaded. A new address has to be added to this object and to the expected count of
    // 31 in both tests.
    KyServerAddress *a = KyServerAddress::instance();
    return QJsonObject{
        {"help", a->help}, {"ERMUrl", a->ERMUrl}, {"PPTUrl", a->PPTUrl}, {"TransferUrl", a->TransferUrl},
        {"LmsTeacherUrl", a->LmsTeacherUrl}, {"LmsStudentUrl", a->LmsStudentUrl},
        {"BeforeclassTipsUrl", a->BeforeclassTipsUrl}, {"AgoraRecordStartUrl", a->AgoraRecordStartUrl},
        {"AgoraRecordStopUrl", a->AgoraRecordStopUrl}, {"TalRecordStartUrl", a->TalRecordStartUrl},
        {"TalRecordStopUrl", a->TalRecordStopUrl}, {"TekoAliyuncsUrl", a->TekoAliyuncsUrl},
        {"TekoUplogUrl", a->TekoUplogUrl}, {"ReportSCUrl", a->ReportSCUrl}, {"nsp", a->nsp},
        {"kYsignalUrl", a->kYsignalUrl}, {"kyUserCenterUrl", a->kyUserCenterUrl},
        {"kyRoomListForTeacher", a->kyRoomListForTeacher}, {"kyRoomListForStudent", a->kyRoomListForStudent},
        {"initClassInfoUrl", a->initClassInfoUrl}, {"preStartLiveUrl", a->preStartLiveUrl},
        {"startRecordUrl", a->startRecordUrl}, {"updateLiveInfoUrl", a->updateLiveInfoUrl},
        {"finStartLiveUrl", a->finStartLiveUrl}, {"preStopLiveUrl", a->preStopLiveUrl},
        {"stopRecord", a->stopRecord}, {"finStopLive", a->finStopLive}, {"prepauselive", a->prepauselive},
        {"finpauselive", a->finpauselive}, {"prerecoverlive", a->prerecoverlive},
        {"finrecoverlive", a->finrecoverlive},
    };
}

// Paths of the compiled-in values: the host is a deployment value, the path is fixed.
const QMap<QString, QString> compiledPaths{
    {"help", "/download.html?pomiLink=true"}, {"PPTUrl", "/js/Whiteboard.html"},
    {"TransferUrl", "/document/upload"}, {"LmsTeacherUrl", "/base/login.html"},
    {"LmsStudentUrl", "/student/standalone/auto_login.html"}, {"BeforeclassTipsUrl", "/tekotips/"},
    {"AgoraRecordStartUrl", "/teko/agora-adapter/createchannel"},
    {"AgoraRecordStopUrl", "/teko/agora-adapter/leavechannel"},
    {"TalRecordStartUrl", "/teko/agora-adapter/createchannel4HWL"},
    {"TalRecordStopUrl", "/teko/agora-adapter/leavechannel4HWL"},
    {"TekoAliyuncsUrl", "/teko_pc/teko_client/online"}, {"TekoUplogUrl", "/classLog/upload/log"},
    {"ReportSCUrl", "/sa"}, {"kyUserCenterUrl", "/login"},
    {"kyRoomListForTeacher", "/teachingcenter/api/teaching-admin/timetable/list4Teacher"},
    {"kyRoomListForStudent", "/teachingcenter/api/teaching-admin/timetable/list"},
    {"initClassInfoUrl", "/classApi/initClassInfo"}, {"preStartLiveUrl", "/classApi/preStartLive"},
    {"startRecordUrl", "/classApi/startRecord"}, {"updateLiveInfoUrl", "/classApi/updateLiveInfo"},
    {"finStartLiveUrl", "/classApi/finStartLive"}, {"preStopLiveUrl", "/classApi/preStopLive"},
    {"stopRecord", "/classApi/stopRecord"}, {"finStopLive", "/classApi/finStopLive"},
    {"prepauselive", "/classApi/prePauseLive"}, {"finpauselive", "/classApi/finPauseLive"},
    {"prerecoverlive", "/classApi/preRecoverLive"}, {"finrecoverlive", "/classApi/finRecoverLive"},
};

} // namespace

class TstServerAddress : public QObject
{
    Q_OBJECT

    QJsonObject runChild()
    {
        // Starting the same executable gives the child the same settings path logic as the parent,
        // which writes the file.
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-table")});
        // A child that cannot start or runs longer than 20 seconds yields an empty object. Output
        // that is not valid JSON does too, so callers notice either case through their size check
        // against 31.
        if (!p.waitForFinished(20000))
            return {};
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }

private slots:
    void compiledInCopy()
    {
        // The result is ignored because the file may not exist. Removal has to come before
        // runChild(), or the child could pick up values left by an earlier run.
        QFile::remove(KyOption::getSettingFile());
        const QJsonObject t = runChild();
        QCOMPARE(t.size(), 31);
        for (auto it = t.begin(); it != t.end(); ++it)
            QVERIFY2(!it.value().toString().isEmpty(), qPrintable(it.key()));
        // compiledPaths holds 28 of the 31 keys. The other three, nsp, ERMUrl and kYsignalUrl,
        // have no path to compare and are checked separately below.
        for (auto it = compiledPaths.begin(); it != compiledPaths.end(); ++it) {
            const QUrl u(t.value(it.key()).toString());
            QVERIFY2(u.isValid() && u.scheme() == QLatin1String("https"), qPrintable(it.key()));
            // The .invalid top-level domain is reserved and does not resolve, so a compiled-in
            // address cannot reach a real host.
            QVERIFY2(u.host().endsWith(QLatin1String(".invalid")), qPrintable(it.key()));
            // The whole string is compared, not QUrl::path(), because the entry for help ends in a
            // query, "?pomiLink=true", which path() would drop.
            QVERIFY2(t.value(it.key()).toString().endsWith(it.value()), qPrintable(it.key()));
        }
        QCOMPARE(t.value("nsp").toString(), QStringLiteral("/teko"));
        // Both addresses are a bare scheme and host. Even a trailing slash would make path()
        // return "/" and fail here.
        QCOMPARE(QUrl(t.value("ERMUrl").toString()).path(), QString());
        QCOMPARE(QUrl(t.value("kYsignalUrl").toString()).path(), QString());
        // The class calls and the signaling server share a host; the recordings another.
        const QString classHost = QUrl(t.value("kYsignalUrl").toString()).host();
        for (const char *k : {"initClassInfoUrl", "preStartLiveUrl", "finrecoverlive", "stopRecord"})
            QCOMPARE(QUrl(t.value(k).toString()).host(), classHost);
        const QString recordHost = QUrl(t.value("AgoraRecordStartUrl").toString()).host();
        // Without this check the loop below would still pass if every address sat on one host.
        QVERIFY(recordHost != classHost);
        for (const char *k : {"AgoraRecordStopUrl", "TalRecordStartUrl", "TalRecordStopUrl"})
            QCOMPARE(QUrl(t.value(k).toString()).host(), recordHost);
    }

    void settingsFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        // An empty cell serves as a marker, so a row cannot use it to expect an empty address.
        QTest::addColumn<QString>("expected");   // empty: the compiled-in value
        QTest::addRow("only ERMUrl set") << QByteArray("[Url]\nERMUrl=http://127.0.0.1:9\n")
                                         << "ERMUrl" << "http://127.0.0.1:9";
        // The three bytes before "[Url]" are the UTF-8 mark some editors put at the start of a
        // file. The group must still be recognised, or ERMUrl would fall back to its compiled-in
        // value.
        QTest::addRow("with byte-order mark") << QByteArray("\xef\xbb\xbf[Url]\nERMUrl=http://127.0.0.1:9\n")
                                              << "ERMUrl" << "http://127.0.0.1:9";
        // A key that is present but empty counts as not set: nsp must come out as the compiled-in
        // "/teko", although ERMUrl in the same group is taken from the file.
        QTest::addRow("empty nsp") << QByteArray("[Url]\nnsp=\nERMUrl=http://127.0.0.1:9\n") << "nsp" << "";
        // The file exists but has no [Url] group, so the whole table must stay compiled-in.
        QTest::addRow("other group") << QByteArray("[version]\nversion=3.2.0\n") << "ERMUrl" << "";
        QTest::addRow("replaced nsp") << QByteArray("[Url]\nnsp=/demo\n") << "nsp" << "/demo";
    }
    void settingsFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // The baseline child has to run without a file, and the row's file is written only
        // afterwards. In the other order, both tables would carry the same overrides and the
        // comparison would prove nothing.
        QFile::remove(KyOption::getSettingFile());
        const QJsonObject compiled = runChild();
        QVERIFY(KyTest::writeFile(KyOption::getSettingFile(), file));
        const QJsonObject t = runChild();
        QCOMPARE(t.size(), 31);
        // For "replaced nsp" this expects "/demo" from the row. For "empty nsp" the cell is empty,
        // so the value of the baseline child is expected instead.
        QCOMPARE(t.value(key).toString(), expected.isEmpty() ? compiled.value(key).toString() : expected);
        // Every key the file does not set keeps its compiled-in value.
        for (auto it = t.begin(); it != t.end(); ++it) {
            // The appended '=' looks for an assignment in the raw bytes. In the "empty nsp" row
            // "nsp=" is found, so that key is skipped here and is covered by the comparison above.
            if (!file.contains(it.key().toUtf8() + '='))
                QCOMPARE(it.value(), compiled.value(it.key()));
        }
    }
};

int main(int argc, char **argv)
{
    // The application object must exist first, since arguments() and applicationFilePath() depend
    // on it.
    QCoreApplication app(argc, argv);
    // This is handled before qExec(), which would reject --print-table as an unknown option.
    if (app.arguments().contains(QStringLiteral("--print-table"))) {
        // The temporary stream flushes when it is destroyed at the end of the statement. Nothing
        // else may be printed to standard output in this mode, because extra text would make the
        // parent's JSON parsing fail.
        QTextStream(stdout) << QJsonDocument(tableAsJson()).toJson(QJsonDocument::Compact);
        return 0;
    }
    TstServerAddress t;
    // qExec() returns nonzero when a test fails, and that becomes the exit code.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_serveraddress.moc"
