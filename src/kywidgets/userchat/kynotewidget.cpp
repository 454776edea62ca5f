/*
 * Edits a plain text note, limits its length and writes it to a file as UTF-8. onTextChanged cuts
 * excess text and enables the save button while there is text; onSave asks for a file name while
 * m_savePath is empty, then reuses that path. A successful save disables the button until the text
 * changes again, and closeNote offers a save before hiding the page.
 */
#include "kynotewidget.h"

#include "kynotewidget_form.h"
#include "kyuserinfo.h"
#include "uicommon/kyuserfolders.h"
#include "uicommon/pmmessagebox.h"

#include <QDateTime>
#include <QDebug>
#include <QFileDialog>
#include <QSaveFile>

namespace {

const int kMaxNoteLength = 5000;

// The selectors match object names set in setupUi. The side cuts of the button strip add up to 300
// in each state, so each state shows a different part of it.
const char kNoteStyle[] =
    "#widgetNote{background-color:#f1f1f1;}"
    "#widgetHeader{background-color:#F4F4B8;}"
    "#pushButtonClose{border-image:url(:/res/set_8.1.png);}"
    "#pushButtonClose:hover{border-image:url(:/res/set_8.2.png);}"
    "#pushButtonSave{color:#FFFFFF;border:none;border-image:url(:/btn/btn_2.1.png) 0 300 0 0;}"
    "#pushButtonSave:hover{border-image:url(:/btn/btn_2.1.png) 0 200 0 100;}"
    "#pushButtonSave:pressed{border-image:url(:/btn/btn_2.1.png) 0 100 0 200;}"
    "#pushButtonSave:disabled{border-image:url(:/btn/btn_2.1.png) 0 0 0 300;}";

} // namespace

KyNoteWidget::KyNoteWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_KyNoteWidget)
{
    ui->setupUi(this);
    setStyleSheet(QLatin1String(kNoteStyle));
    ui->widgetHeader->hide();
    connect(ui->pushButtonClose, &QPushButton::clicked, this, &KyNoteWidget::closeNote);
    connect(ui->pushButtonSave, &QPushButton::clicked, this, &KyNoteWidget::onSave);
    connect(ui->textEdit, &QPlainTextEdit::textChanged, this, &KyNoteWidget::onTextChanged);
    ui->pushButtonSave->setEnabled(false);
}

KyNoteWidget::~KyNoteWidget()
{
    // Only the holder of the pointers goes here; the widgets belong to their Qt parents.
    delete ui;
}

void KyNoteWidget::onTextChanged()
{
    ui->pushButtonSave->setEnabled(true);
    QString text = ui->textEdit->toPlainText();
    if (text.size() > kMaxNoteLength) {
        const int excess = text.size() - kMaxNoteLength;
        const int position = ui->textEdit->textCursor().position();
        // The cut ends at the cursor, where text was just added: 5003 characters with the cursor
        // at 1203 give an excess of 3 and a start of 1200, where the cursor then returns.
        const int start = qMax(0, position - excess);
        text.remove(start, excess);
        // Clearing and inserting emit textChanged again, but those nested calls see at most 5000
        // characters and cut nothing.
        ui->textEdit->clear();
        ui->textEdit->insertPlainText(text);
        QTextCursor cursor = ui->textEdit->textCursor();
        cursor.setPosition(qMin(start, text.size()));
        ui->textEdit->setTextCursor(cursor);
    }
    ui->pushButtonSave->setEnabled(!ui->textEdit->toPlainText().isEmpty());
}

void KyNoteWidget::onSave()
{
    if (m_savePath.isEmpty()) {
        // On the desktop (made when missing: a dialog opened in a folder that does not
        // exist shows the program's own folder); the room name is the service's text,
        // of any length and with any characters, so it is cleaned and cut to fit.
        const QString proposal = KyUserFolders::desktop() + QLatin1Char('/')
                                 + KyUserFolders::plainFileName(
                                     KyUserInfo::instance()->courseInfo.roomName,
                                     QLatin1Char('_')
                                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"))
                                         + QStringLiteral(".txt"));
        const QString chosen = QFileDialog::getSaveFileName(this, tr("Save File"), proposal, tr("Text (*.txt)"));
        if (chosen.isEmpty())
            return;
        m_savePath = chosen;
    }
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
    // leaves an older note intact. An empty note writes 0 bytes, which counts as success.
    QSaveFile file(m_savePath);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                         && file.write(ui->textEdit->toPlainText().toUtf8()) >= 0 && file.commit();
    if (!written) {
        // The note is not on disk: say why, keep it savable, and ask for a place again
        // next time.
        const QString reason = file.errorString();
        qWarning() << "note not saved:" << m_savePath << reason;
        m_savePath.clear();
        PmMessageBox::warning(this, tr("Warning"), tr("The note could not be saved: %1").arg(reason));
        return;
    }
    ui->pushButtonSave->setEnabled(false);
}

void KyNoteWidget::closeNote()
{
    const int answer = PmMessageBox::information(this, tr("Information"), tr("Save the current notes?"),
                                                 tr("Yes"), tr("No"));
    if (answer == 0)
        onSave();
    // Hiding keeps the text and the save path.
    ui->widgetNote->hide();
}
