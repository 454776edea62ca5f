/*
 * Reads and writes remembered logins, splitting each between the user settings (account, remember
 * flag, mode) and the system credential store (password). Settings group and key prefix come from
 * the business line and login mode, and both places use the same names, so an entry can be found
 * in either. Reads fall back to an older encoded password in the settings. Each save also runs
 * migrateOlderPasswords, which moves such values out of the file. Every access to the credential
 * store goes through runJob, which blocks the caller but keeps processing events.
 */
#include "kylogininfo.h"

#include <kyoption.h>

#include <QDebug>
#include <QEventLoop>
#include <QSettings>

#include <qt5keychain/keychain.h>

namespace {

// Part of every entry's identity in the credential store; passwords saved under another name would
// no longer be found.
const char kServiceName[] = "TekoClient";

QString passwdKey(int mode)
{
    return KyLoginStore::prefixOfMode(mode) + QStringLiteral("Passwd");
}

QString storeKey(const QString &group, const QString &key)
{
    return group + QLatin1Char('/') + key;
}

// Runs a keychain job to its end, processing events meanwhile.
bool runJob(QKeychain::Job *job)
{
    // The jobs live on the callers' stacks and their error is read after they finish, so they must
    // not delete themselves.
    job->setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job->start();
    // User input is held back during the wait, but timers and other events still run, so code
    // elsewhere may execute before this returns.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job->error() == QKeychain::NoError;
}

bool readEntry(const QString &group, int mode, LoginInfo &info)
{
    KyOption *settings = KyOption::userInfo();
    const QString prefix = KyLoginStore::prefixOfMode(mode);
    // Mode, account and remember flag are filled in even when the result is false, so a caller can
    // still show the account name.
    info.mode = mode;
    info.account = settings->getOption(group, prefix + QStringLiteral("Account"), QString()).toString();
    info.remember = settings->getOption(group, prefix + QStringLiteral("Remember"), false).toBool();
    info.password.clear();
    if (info.remember) {
        info.password = KyLoginStore::readSecret(group, passwdKey(mode));
        // The older value is only decoded here, not moved; the move happens on the next save.
        if (info.password.isEmpty()) {
            const QString older = settings->getOption(group, passwdKey(mode), QString()).toString();
            if (!older.isEmpty())
                info.password = KyLoginStore::decodeOlderPassword(older);
        }
    }
    return !info.account.isEmpty() && !info.password.isEmpty();
}

// Every non-empty INI "Passwd" value is a password of the older form: move it into
// the secure store (when its entry is remembered) and clear it from the file.
void migrateOlderPasswords()
{
    KyOption *settings = KyOption::userInfo();
    // Six keys are visited. Mode 0 is left out because it shares the keys of mode 1.
    for (int line : {1, 2}) {
        const QString group = KyLoginStore::groupOfLine(line);
        for (int mode : {1, 2, 3}) {
            const QString key = passwdKey(mode);
            const QString older = settings->getOption(group, key, QString()).toString();
            if (older.isEmpty())
                continue;
            const bool remember =
                settings->getOption(group, KyLoginStore::prefixOfMode(mode) + QStringLiteral("Remember"), false)
                    .toBool();
            // A password already in the credential store wins over the older one. For an entry
            // that is not remembered, the older value is just cleared below.
            if (remember && KyLoginStore::readSecret(group, key).isEmpty()) {
                const QString password = KyLoginStore::decodeOlderPassword(older);
                if (!password.isEmpty() && !KyLoginStore::writeSecret(group, key, password)) {
                    qWarning() << "login store: an older password stays in the settings file, line" << line
                               << "mode" << mode;
                    // Skipping the clearing keeps the only copy of the password in the file, to be
                    // tried again on the next save.
                    continue;
                }
            }
            settings->setOption(group, key, QString());
        }
    }
}

} // namespace

namespace KyLoginStore {

QString groupOfLine(int line)
{
    if (line == 1)
        return QStringLiteral("UserInfo");
    if (line == 2)
        return QStringLiteral("kaoyanUserInfo");
    return QString();
}

QString prefixOfMode(int mode)
{
    switch (mode) {
    case 0:
    case OneStopStudent:
        return QStringLiteral("stuCommon");
    case VipStudent:
        return QStringLiteral("stuVip");
    case Teacher:
        return QStringLiteral("tea");
    default:
        return QString();
    }
}

QString decodeOlderPassword(const QString &stored)
{
    // Undoes the encoding from the outside in. For example "MzYzMQ==" gives "3631" from Base64,
    // "61" from the first hex step and "a" from the second.
    const QByteArray once = QByteArray::fromHex(QByteArray::fromBase64(stored.toLatin1()));
    const QByteArray twice = QByteArray::fromHex(once);
    const int zero = twice.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? twice : twice.left(zero));
}

QString readSecret(const QString &group, const QString &key, bool *ok)
{
    QKeychain::ReadPasswordJob job(QString::fromLatin1(kServiceName));
    job.setKey(storeKey(group, key));
    const bool done = runJob(&job);
    // A missing entry still proves that the store answered, so ok is true while the text is empty.
    // The login window relies on this to test whether the store works.
    if (ok)
        *ok = done || job.error() == QKeychain::EntryNotFound;
    if (!done && job.error() != QKeychain::EntryNotFound)
        qWarning() << "login store: secure store read failed, error" << int(job.error());
    return done ? job.textData() : QString();
}

bool writeSecret(const QString &group, const QString &key, const QString &secret)
{
    QKeychain::WritePasswordJob job(QString::fromLatin1(kServiceName));
    job.setKey(storeKey(group, key));
    job.setTextData(secret);
    if (runJob(&job))
        return true;
    qWarning() << "login store: secure store write failed, error" << int(job.error());
    return false;
}

bool removeSecret(const QString &group, const QString &key)
{
    QKeychain::DeletePasswordJob job(QString::fromLatin1(kServiceName));
    job.setKey(storeKey(group, key));
    // Nothing to remove counts as success, so removing twice is fine.
    if (runJob(&job) || job.error() == QKeychain::EntryNotFound)
        return true;
    qWarning() << "login store: secure store removal failed, error" << int(job.error());
    return false;
}

bool saveEntry(int line, int mode, const LoginInfo &info)
{
    const QString group = groupOfLine(line);
    const QString prefix = prefixOfMode(mode);
    if (group.isEmpty() || prefix.isEmpty())
        return false;
    KyOption *settings = KyOption::userInfo();
    // The last used line is kept in the "UserInfo" group for both lines, which is where the login
    // window looks at startup.
    settings->setOption(QStringLiteral("UserInfo"), QStringLiteral("liuxueOrkaoyan"), line);
    settings->setOption(group, QStringLiteral("LoginMode"), mode);
    settings->setOption(group, prefix + QStringLiteral("Account"), info.account);
    bool stored = true;
    // Only a failed write makes the result false; a failed removal is logged by removeSecret.
    if (info.remember)
        stored = writeSecret(group, passwdKey(mode), info.password);
    else
        removeSecret(group, passwdKey(mode));
    // Cleared before migrateOlderPasswords runs, so that pass cannot bring back an older password
    // for the entry just saved.
    settings->setOption(group, passwdKey(mode), QString());
    settings->setOption(group, prefix + QStringLiteral("Remember"), info.remember);
    migrateOlderPasswords();
    return stored;
}

} // namespace KyLoginStore

bool getUserLoginInfo(LoginMode mode, LoginInfo &info)
{
    if (int(mode) < 0 || int(mode) > 3)
        return false;
    return readEntry(KyLoginStore::groupOfLine(1), int(mode), info);
}

bool getUserLoginInfo_2(LoginMode mode, LoginInfo &info)
{
    if (mode != VipStudent && mode != Teacher)
        return false;
    return readEntry(KyLoginStore::groupOfLine(2), int(mode), info);
}

bool hasLoginInfo(LoginInfo &info)
{
    KyOption *settings = KyOption::userInfo();
    // Without this check, settings that hold no login yet would read as mode 0 and be looked up
    // under the one-stop student's keys.
    if (!settings->isExistKey(QStringLiteral("UserInfo"), QStringLiteral("LoginMode")))
        return false;
    const int mode = settings->getOption(QStringLiteral("UserInfo"), QStringLiteral("LoginMode"), 0).toInt();
    return getUserLoginInfo(LoginMode(mode), info);
}
