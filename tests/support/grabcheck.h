#pragma once

// What a grab of a window must show, checked on the window itself: every text the
// user sees is Chinese (apart from the data and numbers a test names) and fits the
// room it is given. Header-only: only widget tests include it.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTranslator>
#include <QWidget>

namespace KyGrab {

// The program's own Chinese translation as the bundle ships it.
inline bool loadChinese(const QString &resourcesDir)
{
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    translator = new QTranslator(qApp);
    if (!translator->load(QDir(resourcesDir).filePath(QStringLiteral("translations/teko.qm")))) {
        delete translator;
        translator = nullptr;
        return false;
    }
    QApplication::installTranslator(translator);
    return true;
}

inline QString shownText(const QLabel *label)
{
    const QString text = label->text();
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setHtml(text);
        return doc.toPlainText();
    }
    return text;
}

// Visible texts with Latin letters left once the allowed words are taken out.
inline QStringList englishTexts(QWidget *window, const QStringList &allowed = {})
{
    QStringList found;
    const auto check = [&](QWidget *w, QString text) {
        if (!w->isVisible() || text.isEmpty())
            return;
        const QString whole = text;
        for (const QString &a : allowed)
            text.remove(a);
        text.remove(QRegularExpression(QStringLiteral("[vV]?\\d+(\\.\\d+)*|[KM]B/s|KB|MB")));
        if (text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            found << w->objectName() + QStringLiteral(": ") + whole;
    };
    for (QLabel *l : window->findChildren<QLabel *>())
        check(l, shownText(l));
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        check(b, b->text());
    // Window titles, but not the design-time ones of panels a test shows on their own.
    const QString title = window->windowTitle();
    if (!title.isEmpty() && window->isWindow() && title != QLatin1String("Form") && title != QLatin1String("Dialog"))
        check(window, title);
    return found;
}

// Visible single-line texts wider than their room; texts cut on purpose (ending in
// an ellipsis, the whole one in the tooltip) are not counted.
inline QStringList clippedTexts(QWidget *window)
{
    QStringList found;
    for (QLabel *l : window->findChildren<QLabel *>()) {
        const QString text = shownText(l);
        if (!l->isVisible() || text.isEmpty() || l->wordWrap() || text.contains(QLatin1Char('\n'))
            || text.endsWith(QChar(0x2026)) || !l->pixmap(Qt::ReturnByValue).isNull())
            continue;
        l->ensurePolished();
        const int room = l->contentsRect().width() - 2 * qMax(0, l->margin()) - qMax(0, l->indent());
        const int needed = QFontMetrics(l->font()).horizontalAdvance(text);
        if (needed > room)
            found << QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(l->objectName(), text).arg(needed).arg(room);
    }
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        b->ensurePolished();
        const int needed = QFontMetrics(b->font()).horizontalAdvance(b->text());
        if (needed > b->width())
            found << QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(b->objectName(), b->text()).arg(needed).arg(b->width());
    }
    return found;
}

} // namespace KyGrab
