/*
 * Holds the latest tekoclient link given to the program, first from the command line and then from
 * file-open events, each of which replaces the stored text. Other file-open events go on to
 * QApplication.
 */
#include "qtsingleapplication.h"

#include <QFileOpenEvent>
#include <QUrl>

namespace {
const char kScheme[] = "tekoclient";
}

QtSingleApplication::QtSingleApplication(int &argc, char **argv, bool gui)
    : QApplication(argc, argv, gui)
{
    // The base constructor has to run first, because arguments() reads the application object.
    m_openUrl = openUrlFromArguments(arguments());
}

QtSingleApplication::~QtSingleApplication() = default;

QString QtSingleApplication::getOpenUrl() const
{
    return m_openUrl;
}

QString QtSingleApplication::openUrlFromArguments(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        const int colon = arg.indexOf(QLatin1Char(':'));
        // Requiring colon > 0 skips arguments without a colon or with an empty scheme.
        if (colon > 0 && arg.leftRef(colon).compare(QLatin1String(kScheme), Qt::CaseInsensitive) == 0)
            return arg;
    }
    return QString();
}

bool QtSingleApplication::event(QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        const QUrl url = static_cast<QFileOpenEvent *>(event)->url();
        if (url.isValid() && url.scheme().compare(QLatin1String(kScheme), Qt::CaseInsensitive) == 0) {
            m_openUrl = url.toString(QUrl::FullyEncoded);
            return true;
        }
    }
    return QApplication::event(event);
}
