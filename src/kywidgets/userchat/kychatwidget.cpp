/*
 * Connects the message list, the input and the emoticon pop-up of the panel, and follows each own
 * message until its fate is known. onSendMsg() shows the text at once, notes its line in
 * m_unconfirmed and emits sendMessage(); later signals from KySignalHandle mark that line as
 * waiting, sent or failed. Since these signals carry only the text, lines are found by comparing
 * content in sending order. onTextChanged() switches the send button and keeps the input within
 * the length limit.
 */
#include "kychatwidget.h"

#include "kychatwidget_form.h"
#include "kyfaceswidget.h"
#include "kysignalhandle.h"

#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QTextDocumentFragment>

namespace {

const int kMaxMessageLength = 5000;
// These are ids in the button group, not page indexes: id 2 opens page 1 in onButtonToggled().
const int kDiscussionTab = 0;
const int kNotesTab = 2;

// The selectors match the object names given in setupUi(), so a rename there loses the style. For
// the send button the right and left cuts of the image always add up to 216, and each state moves
// the visible strip 72 pixels further right.
const char kPanelStyle[] =
    "#chatSendWidget{background:#f1f1f1;}"
    "#widgetTool{background:#e2e2e2;}"
    "#textEdit{border:none;background:transparent;color:#494949;}"
    "#textEdit QMenu{background:#FFFFFF;}"
    "#textBrowser{border:none;background:#f9f9f9;}"
    "#sendButton{border:none;color:#ffffff;border-image:url(:/btn/btn_8.png) 0 216 0 0;}"
    "#sendButton:hover{border-image:url(:/btn/btn_8.png) 0 144 0 72;}"
    "#sendButton:pressed{border-image:url(:/btn/btn_8.png) 0 72 0 144;}"
    "#sendButton:disabled{border-image:url(:/btn/btn_8.png) 0 0 0 216;}"
    "#faceButton{border-image:url(:/res/icon_kain1.11.png);}"
    "#faceButton:hover{border-image:url(:/res/icon_kain1.12.png);}"
    "#btnImg{border-image:url(:/res/icon_photo1.11.png);}"
    "#btnImg:hover{border-image:url(:/res/icon_photo1.12.png);}"
    "#btnCut{border-image:url(:/res/icon_jiet1.11.png);}"
    "#btnCut:hover{border-image:url(:/res/icon_jiet1.12.png);}";

} // namespace

KyChatWidget::KyChatWidget(QWidget *parent)
    : BaseStyleWidget(parent)
    , ui(new Ui_KyChatWidget)
{
    ui->setupUi(this);
    setStyleSheet(QLatin1String(kPanelStyle));
    ui->stackedWidget->setCurrentIndex(0);
    ui->faceButton->setToolTip(tr("Emotion"));
    ui->btnCut->setToolTip(tr("Take screenshot"));
    ui->chatButton->setCheckable(true);
    ui->noteButton->setCheckable(true);
    ui->buttonGroup->addButton(ui->chatButton, kDiscussionTab);
    ui->buttonGroup->addButton(ui->noteButton, kNotesTab);
    ui->chatButton->setChecked(true);

    connect(ui->sendButton, &QToolButton::clicked, this, &KyChatWidget::onSendMsg);
    connect(ui->textEdit, &KyChatTextInput::keyEnter, this, &KyChatWidget::onSendMsg);
    connect(ui->faceButton, &MToolButton::clicked, this, &KyChatWidget::onShowFaces);
    connect(ui->textEdit, &QTextEdit::textChanged, this, &KyChatWidget::onTextChanged);
    connect(ui->buttonGroup, &QButtonGroup::idClicked, this,
            &KyChatWidget::onButtonToggled);
    connect(ui->btnCut, &QPushButton::clicked, this, &KyChatWidget::cutPicture);
    connect(KySignalHandle::instance(), &KySignalHandle::sigReceivedChatMessage, this,
            &KyChatWidget::onReciverMessage);
    // A message that never went out is marked in the list, never left looking sent;
    // one that waits for the room shows that it waits until it goes out.
    auto settle = [this](const QString &content, bool sent) {
        // The oldest entry with this text is taken: if "ok" was sent twice, the first report
        // settles the earlier line. A text without an entry changes nothing.
        for (int i = 0; i < m_unconfirmed.size(); ++i) {
            if (m_unconfirmed.at(i).second != content)
                continue;
            const int line = m_unconfirmed.takeAt(i).first;
            // remove() also tells whether the line was marked as waiting; only then does a sent
            // message need its mark changed.
            const bool held = m_held.remove(line);
            if (!sent)
                ui->textBrowser->markFailed(line);
            else if (held)
                ui->textBrowser->markSent(line);
            return;
        }
    };
    connect(KySignalHandle::instance(), &KySignalHandle::sigChatMessageHeld, this, [this](const QString &content) {
        for (const auto &entry : qAsConst(m_unconfirmed)) {
            // Lines already held are passed over, so a second report for the same text marks the
            // next line.
            if (entry.second != content || m_held.contains(entry.first))
                continue;
            m_held.insert(entry.first);
            ui->textBrowser->markPending(entry.first);
            return;
        }
    });
    connect(KySignalHandle::instance(), &KySignalHandle::sigChatMessageSent, this,
            [settle](const QString &content) { settle(content, true); });
    connect(KySignalHandle::instance(), &KySignalHandle::sigChatMessageFailed, this,
            [settle](const QString &content) { settle(content, false); });

    ui->btnImg->hide();
    ui->chatTitlewidget->hide();
    // Input stays off until setMyselfRole() gets a role other than Assistant; the send button then
    // follows the text in onTextChanged().
    ui->faceButton->setEnabled(false);
    ui->sendButton->setEnabled(false);
    ui->textEdit->setEnabled(false);
    ui->sendButton->setCursor(Qt::PointingHandCursor);
}

KyChatWidget::~KyChatWidget()
{
    // Frees only the struct of pointers; the widgets belong to their Qt parents and go with the
    // panel.
    delete ui;
}

void KyChatWidget::setTitleVisible(bool visible)
{
    ui->chatTitlewidget->setVisible(visible);
}

void KyChatWidget::setMyselfSessionId(const QString &id)
{
    m_myselfId = id;
    ui->textBrowser->setMyselfSessionId(id);
}

void KyChatWidget::setMyselfRole(int role)
{
    m_myselfRole = role;
    if (role != Global::Assistant) {
        ui->textEdit->setEnabled(true);
        ui->faceButton->setEnabled(true);
    }
}

void KyChatWidget::setMyselfNickName(const QString &nickName)
{
    m_myselfNickName = nickName;
}

void KyChatWidget::setIsLayout1280(bool compact)
{
    ui->textBrowser->setIsLayout1280(compact);
}

void KyChatWidget::setModeInfo(QStringList info)
{
    ui->textEdit->setModeInfo(info);
}

void KyChatWidget::onReciverMessage(KyChatInfo msg)
{
    ui->textBrowser->showMessage(msg);
}

void KyChatWidget::onSendMsg()
{
    const QString text = ui->textEdit->getText();
    if (text.isEmpty())
        return;
    KyChatInfo info;
    info.setNickName(m_myselfNickName);
    info.setId(m_myselfId);
    info.setTimestamp(QDateTime::currentSecsSinceEpoch());
    info.setMessage(text);
    info.setType(KyChatInfo::ChatMessage);
    // The entry must exist before sendMessage() is emitted, because a directly connected receiver
    // may report the result before emit returns.
    m_unconfirmed.append(qMakePair(ui->textBrowser->showMessage(info), text));
    ui->textEdit->clear();
    qDebug() << "strText:" << text;
    emit sendMessage(text);
}

void KyChatWidget::onShowFaces()
{
    initFaces();
    m_faces->move(QCursor::pos() - QPoint(150, 210));
    m_faces->show();
}

void KyChatWidget::initFaces()
{
    // The pop-up is built on first use and kept; should it be destroyed, the QPointer turns null
    // and the next call builds another.
    if (m_faces)
        return;
    m_faces = new KyFacesWidget(this);
    connect(m_faces.data(), &KyFacesWidget::faceSelected, this, &KyChatWidget::addFace);
}

void KyChatWidget::addFace(QString str)
{
    if (ui->buttonGroup->checkedId() != kDiscussionTab)
        return;
    ui->textEdit->addFace(str);
    // The keys go back to the input, not to the closing pop-up's grid or the button
    // that opened it: Enter sends what holds the face.
    ui->textEdit->setFocus(Qt::PopupFocusReason);
}

void KyChatWidget::onTextChanged()
{
    if (ui->buttonGroup->checkedId() != kDiscussionTab)
        return;
    ui->sendButton->setEnabled(!ui->textEdit->toPlainText().simplified().isEmpty());
    QString text = ui->textEdit->getNoClearText();
    if (text.size() <= kMaxMessageLength)
        return;
    // The limit counts the message form (a line break is "<br/>", an emoticon its
    // shortcut): the cursor is taken into that same form before the cut, and a cut
    // never splits a line break.
    KyChatTextInput *input = ui->textEdit;
    // Selects from the document start to the cursor, so that the length of this part in message
    // form is the cursor's offset within text.
    QTextCursor head(input->document());
    head.setPosition(input->textCursor().position(), QTextCursor::KeepAnchor);
    QString before = head.selection().toHtml();
    input->htmlToString(before);
    const QString lineBreak = QStringLiteral("<br/>");
    // The excess is taken from just before the cursor, where typed or pasted text ends. With 5010
    // characters and the cursor at 3000, end is 3000 and start 2990, so those ten go and the text
    // after the cursor stays.
    int end = qBound(0, before.size(), text.size());
    int start = qMax(0, end - (text.size() - kMaxMessageLength));
    // Moves a cut that falls inside a "<br/>" to its edge: for a break at 2990 to 2995, a cut at
    // 2992 becomes 2990 as start or 2995 as end. A cut already on an edge is unchanged.
    const auto widenOver = [&](int at, bool towardsStart) {
        const int from = text.lastIndexOf(lineBreak, qMax(0, at - 1));
        if (from >= 0 && from < at && from + lineBreak.size() > at)
            return towardsStart ? from : from + int(lineBreak.size());
        return at;
    };
    start = widenOver(start, true);
    end = widenOver(end, false);
    // Clearing and inserting emit textChanged, so this slot runs again inside itself; once the
    // text fits the limit, those inner calls stop at the size check.
    input->clear();
    input->insertHtmlString(text.left(start));
    // Taken between the two inserts, this document position marks the seam where the cursor has to
    // return.
    const int cursorAt = input->textCursor().position();
    input->insertHtmlString(text.mid(end));
    QTextCursor cursor = input->textCursor();
    cursor.setPosition(cursorAt);
    input->setTextCursor(cursor);
}

void KyChatWidget::onButtonToggled(int id)
{
    if (id == kDiscussionTab)
        ui->stackedWidget->setCurrentIndex(0);
    else if (id == kNotesTab)
        ui->stackedWidget->setCurrentIndex(1);
}
