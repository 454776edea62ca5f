/*
 * Shows the text, picture and size that belong to a step and turns button clicks into signals. The
 * current step is kept nowhere but in the text of the step label, which getStep reads back. A
 * click on the next button does not change that label: it emits stepChanged, and the receiver is
 * expected to call setStep with the new number. The constructor sets up the buttons for a first
 * step, and the click handlers switch them at the last step and on a restart.
 */
#include "kyuserguidetip.h"
#include "kyuserguidetip_form.h"

namespace {
// What changes from step to step; size is applied to both the tip and its content widget, margins
// to the layout inside the content.
struct StepLook
{
    const char *text;
    QMargins margins;
    const char *picture;
    QSize size;
};
} // namespace

KYUserGuideTip::KYUserGuideTip(bool teacher, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_KYUserGuideTip)
    , teacher(teacher)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->userGuideContent->setAutoFillBackground(true);
    ui->btnAgain->hide();
    ui->btnComplete->hide();
    ui->btnNext->show();
    setStepCount(teacher ? 4 : 3);
}

KYUserGuideTip::~KYUserGuideTip()
{
    delete ui;
}

void KYUserGuideTip::setStep(int step)
{
    ui->step->setText(QString::number(step));
    StepLook look;
    if (teacher) {
        switch (step) {
        case 1:
            look = { QT_TR_NOOP("Click on the class before you can hear the students'voices."),
                     QMargins(11, 33, 11, 10), ":/room/resources/userguide/bg-frame2.png", QSize(294, 130) };
            break;
        case 2:
            look = { QT_TR_NOOP("Before class, please check the network connection and turn off the computers and "
                                "mobile phones that occupy the network.Application; and plug in the headset, you "
                                "can adjust the volume in the settings."),
                     QMargins(15, 21, 15, 10), ":/room/resources/userguide/bg-frame5.png", QSize(404, 129) };
            break;
        case 3:
            look = { QT_TR_NOOP("Courseware and audio files can be uploaded here."), QMargins(21, 28, 11, 10),
                     ":/room/resources/userguide/bg-frame4.png", QSize(301, 121) };
            break;
        // Also catches numbers out of range, so look is filled in for any step; the same holds for
        // the student's default.
        default:
            look = { QT_TR_NOOP("Here you can use the annotation tool, and you can chat with the students."),
                     QMargins(13, 13, 18, 10), ":/room/resources/userguide/bg-frame3.png", QSize(300, 121) };
            break;
        }
    } else {
        switch (step) {
        case 1:
            look = { QT_TR_NOOP("Before class, please check the network connection and shut down the computer and "
                                "mobile phone applications that occupy the network."),
                     QMargins(13, 21, 11, 10), ":/room/resources/userguide/bg-frame1.png", QSize(294, 129) };
            break;
        case 2:
            look = { QT_TR_NOOP("The sound will be clearer when you plug in the headphones, where you can adjust "
                                "the volume."),
                     QMargins(13, 21, 11, 10), ":/room/resources/userguide/bg-frame1.png", QSize(294, 129) };
            break;
        default:
            look = { QT_TR_NOOP("In class, you can use tools to mark places you don't understand, and you can also "
                                "chat with teachers and take notes."),
                     QMargins(13, 13, 19, 10), ":/room/resources/userguide/bg-frame3.png", QSize(300, 121) };
            break;
        }
    }
    // QT_TR_NOOP above only marks the literals for extraction; the translation is looked up here,
    // at each step.
    setTipText(tr(look.text));
    ui->verticalLayout_2->setContentsMargins(look.margins);
    setBackgroundImage(QString::fromLatin1(look.picture));
    setFixedSize(look.size);
    ui->userGuideContent->setFixedSize(look.size);
}

void KYUserGuideTip::setStepCount(int count)
{
    m_stepCount = count;
    ui->stepCount->setText(QString::number(count));
}

// Gives 1 before the first setStep, from the form's initial text, and 0 if the label holds no
// number.
int KYUserGuideTip::getStep()
{
    return ui->step->text().toInt();
}

void KYUserGuideTip::setTipText(const QString &text)
{
    ui->tipContent->setText(text);
}

// The brush shows only because the constructor turned on autoFillBackground for this widget. It
// tiles the picture without scaling, so the size in StepLook has to go with the picture.
void KYUserGuideTip::setBackgroundImage(const QString &path)
{
    QPalette palette = ui->userGuideContent->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(QPixmap(path)));
    ui->userGuideContent->setPalette(palette);
}

// Connected through its name by the form, so it must be renamed together with the button. For a
// teacher (4 steps) a click at step 3 gives 4, which equals the count: the last step's buttons
// appear and stepChanged(4) goes out.
void KYUserGuideTip::on_btnNext_clicked()
{
    int step = getStep();
    if (step >= m_stepCount)
        return;
    ++step;
    if (step == m_stepCount) {
        ui->btnAgain->show();
        ui->btnComplete->show();
        ui->btnNext->hide();
    }
    emit stepChanged(step);
}

void KYUserGuideTip::on_btnComplete_clicked()
{
    emit finished();
}

// Leaves the step number as it is; the guide answers again() with onStepChanged(1), which sets it
// through setStep.
void KYUserGuideTip::on_btnAgain_clicked()
{
    ui->btnAgain->hide();
    ui->btnComplete->hide();
    ui->btnNext->show();
    emit again();
}
