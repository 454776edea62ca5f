#pragma once

#include "kywidgets_export.h"

#include <QImage>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QUrl>

class QCompleter;
class QStringListModel;

// The chat input: rich text with emoticons shown as pictures and sent as their
// shortcut texts, Enter to send, a name completion after "@" and clean pasting.
//
// The message form of a content is its plain text with every emoticon replaced by its
// shortcut and every line break written as "<br/>".
class KYWIDGETS_EXPORT KyChatTextInput : public QTextEdit
{
    Q_OBJECT
public:
    explicit KyChatTextInput(QWidget *parent = nullptr);

    // The content in message form; getText() then empties the input.
    QString getText();
    QString getNoClearText();
    // Inserts a text in message form at the cursor, shortcuts shown as emoticons.
    void insertHtmlString(const QString &text);
    void setModeInfo(const QStringList &names);

    void dropImage(const QUrl &url, const QImage &image);
    void insertImage(const QUrl &url, const QImage &image);
    void dropTextFile(const QUrl &url);
    void stringToHtmlFilter(QString &text);
    void htmlToString(QString &text);
    QString textUnderCursor() const;
    QString getBodyHtml() const;

signals:
    void keyEnter();

public slots:
    void addImage(QString imgPath);
    void setMergeFormat(QTextCharFormat fmt);
    void addFace(QString shortcut);

private slots:
    void onTextChanged();
    void insertCompletion(QString completion);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    bool m_skipNextChange = true;
    QCompleter *m_completer = nullptr;
    QStringListModel *m_names = nullptr;
};
