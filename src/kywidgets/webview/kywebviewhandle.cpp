/*
 * Takes the calls a page makes over the web channel, filters them and turns them into Qt signals.
 * Every slot passes its text through admit first, which counts the call, may refuse it and
 * shortens long text in place, so a slot must work on the text only after admit has returned true.
 * Drawing data is passed on unread, while page reports and form requests are interpreted here.
 */
#include "kywebviewhandle.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const qint64 kRateWindowMs = 1000;

} // namespace

KyWebviewHandle::KyWebviewHandle(QObject *parent)
    : QObject(parent)
{
}

void KyWebviewHandle::setOpen(bool open)
{
    m_open = open;
}

QString KyWebviewHandle::cut(const QString &text)
{
    if (text.size() <= maxTextLength)
        return text;
    // Length counts UTF-16 units. If the last kept unit is the first half of a pair, it goes too,
    // so 65537 units can become 65535.
    QString kept = text.left(maxTextLength);
    if (kept.at(kept.size() - 1).isHighSurrogate())
        kept.chop(1);
    return kept;
}

bool KyWebviewHandle::admit(const char *slot, QString &data)
{
    // The window is fixed, not sliding: it starts anew with the first call at least 1000 ms after
    // the last start, and that call also logs what the previous window dropped.
    if (!m_window.isValid() || m_window.elapsed() >= kRateWindowMs) {
        if (m_droppedInWindow > 0)
            qWarning() << "page calls dropped in the last second:" << m_droppedInWindow;
        m_window.start();
        m_callsInWindow = 0;
        m_droppedInWindow = 0;
    }
    // Refused calls count as well. With a limit of 200, the 201st call of a window is the first
    // one too many.
    const bool tooMany = ++m_callsInWindow > maxCallsPerSecond;
    if (tooMany || !m_open) {
        // One line a second at most, whatever the page sends.
        if (m_droppedInWindow++ == 0) {
            if (!m_open)
                qWarning() << "page call" << slot << "dropped: the channel is not open to this page";
            else
                qWarning() << "page calls beyond" << maxCallsPerSecond << "a second are dropped, first:" << slot;
        }
        return false;
    }
    if (data.size() > maxTextLength) {
        qWarning() << "page call" << slot << "carried" << data.size() << "characters, cut to" << maxTextLength;
        data = cut(data);
    }
    return true;
}

void KyWebviewHandle::pptChanged(QString data)
{
    if (!admit("pptChanged", data))
        return;
    qDebug() << "pptChanged info:" << data;
    if (data == QLatin1String("loadingEnd"))
        emit pptLoaded();
    // "loadingEnd" leaves here too, after its signal. Text with "slide" that is no JSON object is
    // reported as 0, 0, 0.
    if (!data.contains(QLatin1String("slide"))) {
        if (data == QLatin1String("pomiPrepared"))
            emit penInit();
        return;
    }
    const QJsonObject report = QJsonDocument::fromJson(data.toUtf8()).object();
    emit pageChanged(report.value(QLatin1String("slide")).toInt(), report.value(QLatin1String("step")).toInt(),
                     report.value(QLatin1String("lastSlideIndex")).toInt());
}

void KyWebviewHandle::pptPaint(QString data)
{
    if (admit("pptPaint", data))
        emit penActionChanged(data);
}

void KyWebviewHandle::pptPaintLive(QString data)
{
    if (admit("pptPaintLive", data))
        emit penActionLiveChanged(data);
}

void KyWebviewHandle::pomiActionLive(QString data)
{
    if (admit("pomiActionLive", data))
        emit actionLive(data);
}

void KyWebviewHandle::kaiAction(QString data)
{
    if (!admit("kaiAction", data))
        return;
    const QJsonObject request = QJsonDocument::fromJson(data.toUtf8()).object();
    // Only a JSON true counts; the string "true" falls back to false.
    if (request.value(QLatin1String("closeAppraise")).toBool(false))
        emit closeAppraise();
}
