/*
 * Edits a chat message with emoticons and offers names after an "@". An emoticon lives in the
 * document as an image named by its shortcut: addFace and insertHtmlString put it in, and getText
 * turns it back into the shortcut, with line breaks written as kLineBreak. Changes of the text run
 * onTextChanged, which feeds the completer; a chosen name comes back through insertCompletion.
 * Enter adds no line but emits keyEnter, on which a receiver can fetch the text.
 */
#include "kychattextinput.h"

#include "kychatutil.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>

namespace {

const QString kImageOpen = QStringLiteral("<img src=\"");
const QString kImageClose = QStringLiteral("\" />");
const QString kLineBreak = QStringLiteral("<br/>");

} // namespace

KyChatTextInput::KyChatTextInput(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(true);
    m_names = new QStringListModel(this);
    m_completer = new QCompleter(this);
    m_completer->setModel(m_names);
    m_completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setWrapAround(false);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setWidget(this);
    connect(this, &QTextEdit::textChanged, this, &KyChatTextInput::onTextChanged);
    connect(m_completer, QOverload<const QString &>::of(&QCompleter::activated), this,
            &KyChatTextInput::insertCompletion);
}

// Works in place in two stages: image tags are cut down to their source, then a scratch document
// strips the remaining tags and decodes the entities. Two paragraphs "a" and "b" end as "a", the
// marker kLineBreak and "b".
void KyChatTextInput::htmlToString(QString &text)
{
    // An emoticon picture is an image whose source is its shortcut.
    for (;;) {
        const int open = text.indexOf(kImageOpen);
        if (open < 0)
            break;
        const int close = text.indexOf(kImageClose, open + kImageOpen.size());
        // An opening without an end stops the loop, which would otherwise find the same opening
        // again forever.
        if (close < 0)
            break;
        // The later piece goes first, so that the position of the earlier one stays valid.
        text.remove(close, kImageClose.size());
        text.remove(open, kImageOpen.size());
    }
    QTextDocument scratch;
    scratch.setHtml(text);
    text = scratch.toPlainText();
    text.replace(QLatin1Char('\n'), kLineBreak);
}

QString KyChatTextInput::getText()
{
    const QString text = getNoClearText();
    document()->clear();
    return text;
}

QString KyChatTextInput::getNoClearText()
{
    QString text = toHtml();
    htmlToString(text);
    return text;
}

void KyChatTextInput::insertHtmlString(const QString &text)
{
    // The text is inserted piece by piece: plain runs as text (so "<", "&" and runs of
    // blanks stay what they are), line breaks as new lines, shortcuts as emoticons.
    const QHash<QString, QString> shortcuts = KyChatUtil::instance()->getShortcutHash();
    QTextCursor cursor = textCursor();
    const QStringList lines = text.split(kLineBreak);
    for (int l = 0; l < lines.size(); ++l) {
        if (l > 0)
            cursor.insertText(QStringLiteral("\n"));
        const QString &line = lines.at(l);
        QString run;
        int i = 0;
        while (i < line.size()) {
            QString match;
            // The longest shortcut wins: with "/a" and "/ab" known, "/abc" gives the picture of
            // "/ab" and then a "c". The hash has no useful order, so every key is tried.
            for (auto it = shortcuts.constBegin(); it != shortcuts.constEnd(); ++it) {
                if (!it.key().isEmpty() && it.key().size() > match.size() && line.midRef(i).startsWith(it.key()))
                    match = it.key();
            }
            QImage picture;
            if (!match.isEmpty())
                picture.load(shortcuts.value(match));
            // No shortcut starts here, or its picture does not load: the character stays plain
            // text and the search moves on by one.
            if (picture.isNull()) {
                run += line.at(i);
                ++i;
                continue;
            }
            cursor.insertText(run);
            run.clear();
            document()->addResource(QTextDocument::ImageResource, QUrl(match), picture);
            cursor.insertImage(match);
            i += match.size();
        }
        cursor.insertText(run);
    }
    setTextCursor(cursor);
}

void KyChatTextInput::setModeInfo(const QStringList &names)
{
    // The completer searches the names as a case-insensitively sorted list.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    m_names->setStringList(sorted);
}

void KyChatTextInput::addFace(QString shortcut)
{
    const QString file = KyChatUtil::instance()->getShortcutHash().value(shortcut);
    if (file.isEmpty())
        return;
    const QImage picture(file);
    if (!picture.isNull())
        dropImage(QUrl(shortcut), picture);
}

void KyChatTextInput::dropImage(const QUrl &url, const QImage &image)
{
    if (image.isNull())
        return;
    document()->addResource(QTextDocument::ImageResource, url, image);
    textCursor().insertImage(url.toString());
}

// Only registers the picture and inserts nothing; it shows where the document names this address
// as an image source.
void KyChatTextInput::insertImage(const QUrl &url, const QImage &image)
{
    if (!image.isNull())
        document()->addResource(QTextDocument::ImageResource, url, image);
}

// Inserts the file at the caret as plain UTF-8 text, cut at the first zero byte; a file that
// cannot be opened inserts nothing.
void KyChatTextInput::dropTextFile(const QUrl &url)
{
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray data = file.readAll();
    const int zero = data.indexOf('\0');
    if (zero >= 0)
        data.truncate(zero);
    textCursor().insertText(QString::fromUtf8(data));
}

void KyChatTextInput::addImage(QString imgPath)
{
    QImage image(imgPath);
    if (image.isNull())
        return;
    // Shrinks to fit 50 x 50 with the proportions kept: 200 x 100 becomes 50 x 25. Smaller
    // pictures stay as they are.
    if (image.width() > 50 || image.height() > 50)
        image = image.scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    document()->addResource(QTextDocument::ImageResource, QUrl(imgPath), image);
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertImage(imgPath);
}

// Without a selection the word at the caret is formatted; the current format is changed too, so
// text typed next takes it on.
void KyChatTextInput::setMergeFormat(QTextCharFormat fmt)
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(fmt);
    mergeCurrentCharFormat(fmt);
}

// The ampersand must go first, or it would escape the entities made by the later steps; the line
// breaks go last, or the angle brackets of their tag would be escaped.
void KyChatTextInput::stringToHtmlFilter(QString &text)
{
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    text.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    text.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    text.replace(QLatin1Char('\r'), QLatin1String("<br>"));
}

QString KyChatTextInput::textUnderCursor() const
{
    QTextCursor cursor = textCursor();
    cursor.select(QTextCursor::WordUnderCursor);
    return cursor.selectedText();
}

// Gives what lies between the body tags, newlines removed, or a null string when either tag is
// missing. The end of the opening tag is searched for separately, since the tag may carry
// attributes.
QString KyChatTextInput::getBodyHtml() const
{
    QString html = toHtml();
    const int bodyTag = html.indexOf(QLatin1String("<body"));
    const int bodyStart = bodyTag < 0 ? -1 : html.indexOf(QLatin1Char('>'), bodyTag);
    const int bodyEnd = html.lastIndexOf(QLatin1String("</body>"));
    if (bodyStart < 0 || bodyEnd < bodyStart)
        return QString();
    html = html.mid(bodyStart + 1, bodyEnd - bodyStart - 1);
    html.remove(QLatin1Char('\n'));
    return html;
}

void KyChatTextInput::onTextChanged()
{
    // The flag reads the other way round: false means that this change is skipped.
    // insertCompletion clears it, so that its own insertion does not open the popup again.
    if (!m_skipNextChange) {
        m_skipNextChange = true;
        return;
    }
    const QString text = toPlainText();
    const int at = text.lastIndexOf(QLatin1Char('@'));
    if (text.isEmpty() || at < 0) {
        m_completer->popup()->hide();
        return;
    }
    // Everything behind the last "@" counts, wherever the caret is: "hi @an" gives "an".
    const QString prefix = text.mid(at + 1);
    if (prefix != m_completer->completionPrefix()) {
        m_completer->setCompletionPrefix(prefix);
        m_completer->popup()->setCurrentIndex(m_completer->completionModel()->index(0, 0));
    }
    QRect rect = cursorRect();
    rect.setWidth(m_completer->popup()->sizeHintForColumn(0)
                  + m_completer->popup()->verticalScrollBar()->sizeHint().width());
    m_completer->complete(rect);
}

// Adds just the part not yet typed: with "an" typed and "Anna" chosen, mid(2) gives "na", so the
// text reads "anna" and keeps the user's own letter case.
void KyChatTextInput::insertCompletion(QString completion)
{
    if (m_completer->widget() != this)
        return;
    m_skipNextChange = false;
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::Left);
    cursor.movePosition(QTextCursor::EndOfWord);
    cursor.insertText(completion.mid(m_completer->completionPrefix().size()));
    setTextCursor(cursor);
}

void KyChatTextInput::mousePressEvent(QMouseEvent *event)
{
    QTextEdit::mousePressEvent(event);
}

void KyChatTextInput::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // While the popup is open these keys are left to the completer, which filters the popup's
    // events and then accepts the choice or closes it.
    if (m_completer->popup()->isVisible()) {
        switch (key) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->ignore();
            return;
        default:
            break;
        }
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Blank text emits nothing, yet the key is swallowed either way, so Enter never starts a
        // new line. A picture counts as text, since toPlainText holds a placeholder character for
        // it.
        if (!toPlainText().simplified().isEmpty())
            emit keyEnter();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void KyChatTextInput::focusInEvent(QFocusEvent *event)
{
    m_completer->setWidget(this);
    QTextEdit::focusInEvent(event);
}

void KyChatTextInput::enterEvent(QEvent *event)
{
    QTextEdit::enterEvent(event);
}

bool KyChatTextInput::canInsertFromMimeData(const QMimeData *source) const
{
    return QTextEdit::canInsertFromMimeData(source);
}

// Cuts background-image declarations, in both spellings, out of pasted HTML, each up to and
// including its semicolon. When nothing was cut, the base class handles the data as usual.
void KyChatTextInput::insertFromMimeData(const QMimeData *source)
{
    if (source->hasHtml()) {
        QString html = source->html();
        int removed = 0;
        int from = 0;
        for (;;) {
            const int a = html.indexOf(QLatin1String("background-image: url"), from);
            const int b = html.indexOf(QLatin1String("background-image:url"), from);
            const int start = a < 0 ? b : (b < 0 ? a : qMin(a, b));
            if (start < 0)
                break;
            const int end = html.indexOf(QLatin1Char(';'), start);
            if (end < 0) {
                from = start + 1;
                continue;
            }
            html.remove(start, end - start + 1);
            from = start;
            ++removed;
        }
        if (removed > 0) {
            textCursor().insertHtml(html);
            return;
        }
    }
    QTextEdit::insertFromMimeData(source);
}
