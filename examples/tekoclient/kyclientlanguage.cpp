#include "kyclientlanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

// Qt's widgets format sizes and dates with the system's locale, not with the default
// one (the file dialog's list reads the locale of the environment): the client's
// locale replaces the system's for the process.
#include <private/qlocale_p.h>

namespace {

class ClientSystemLocale : public QSystemLocale
{
public:
    // No query answered from the environment: every one falls back to the client's locale.
    QVariant query(QueryType, QVariant) const override { return QVariant(); }
    QLocale fallbackUiLocale() const override { return kyClientLocale(); }
};

} // namespace

QLocale kyClientLocale()
{
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

bool kyInstallClientLanguage(QObject *owner, const QString &folder)
{
    bool own = false;
    for (const char *name : {"qtbase_zh_CN.qm", "qtmultimedia_zh_CN.qm", "teko.qm"}) {
        auto *translator = new QTranslator(owner);
        if (translator->load(QDir(folder).absoluteFilePath(QLatin1String(name)))) {
            QCoreApplication::installTranslator(translator);
            own = own || qstrcmp(name, "teko.qm") == 0;
        } else {
            delete translator;
        }
    }
    if (own) {
        // Made once and kept for the life of the process: Qt holds it as the system's
        // locale, and takes its data in here, at once, not later on another thread.
        static QSystemLocale *const systemLocale = new ClientSystemLocale;
        Q_UNUSED(systemLocale)
        QLocale::setDefault(kyClientLocale());
        QLocale::system();
    }
    return own;
}
