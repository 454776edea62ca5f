#include "kycourselistwidget.h"
#include "uicommon/kycompositing.h"
#include "kycourseitemwidget.h"
#include "kycourselistwidget_form.h"

#include "uicommon/kyselectmsgbox.h"

#include <aestools.h>
#include <kylog.h>
#include <kynetworkrequest.h>
#include <kyoption.h>
#include <kyserveraddress.h>

#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QLocale>
#include <QMovie>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

namespace {

// The mere existence of the key is the flag, as refreshShown tests it; the stored value is not
// looked at. An existing key is not written again.
void setRefreshShown()
{
    KyOption *user = KyOption::userInfo();
    if (!user->isExistKey(QStringLiteral("UserInfo"), QStringLiteral("HasShowRefresh")))
        user->setOption(QStringLiteral("UserInfo"), QStringLiteral("HasShowRefresh"), true);
}

bool refreshShown()
{
    return KyOption::userInfo()->isExistKey(QStringLiteral("UserInfo"), QStringLiteral("HasShowRefresh"));
}

// Both class times have to match this pattern; fromString gives an invalid date-time for anything
// else.
const QString kServiceTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Rows built at once when an answer arrives (a page of the main API fits), then per
// turn of the event loop at most this many, or fewer once the time budget is spent.
constexpr int kRowsAtOnce = 8;
// Rows shown at most: a page of the main API holds four lessons; the teaching centre
// is asked for a hundred (students) or a week (teachers). What an answer holds beyond
// that is left out, so that a huge answer cannot bury the window in rows.
constexpr int kPageSize = 4;
constexpr int kMostRowsLineTwo = 100;
constexpr int kRowsPerTurn = 20;
constexpr int kRowBudgetMs = 25;

} // namespace

KyCourseListWidget::KyCourseListWidget(bool isTeacher, QWidget *parent)
    : FramelessDialog(parent)
    , ui(new Ui_KyCourseListWidget)
    , m_isTeacher(isTeacher)
{
    ui->setupUi(this);
    KyCompositing::setTranslucentWindow(this);
    setAutoFillBackground(true);

    // Read once for the column header and the more-courses button, so the business line must be
    // set before the dialog is created.
    const int line = KyUserInfo::instance()->businessLine;
    if (m_isTeacher)
        ui->labelRoleString->setText(line == 2 ? tr("Student class name") : tr("Student"));
    else
        ui->labelRoleString->setText(tr("Teacher"));

    computeMoreCourseAddress();
    connect(ui->btnMoreCourse, &QPushButton::clicked, this, &KyCourseListWidget::openMoreCourse);

    KyTitleBar *bar = ui->titleBar;
    bar->setMenuBtnVisible(false);
    setWindowTitle(bar->title());
    bar->setRefreshIconVisible(true);
    // Lets eventFilter show and hide the tip as the mouse enters, presses or leaves the button.
    bar->getRefreshButton()->installEventFilter(this);
    connect(bar, &KyTitleBar::detectBtnClicked, this, &KyCourseListWidget::detectionClicked);
    connect(bar->getRefreshButton(), &QPushButton::clicked, this, &KyCourseListWidget::onRefreshPage);
    connect(bar, &KyTitleBar::help, this, &KyCourseListWidget::help);
    // Leads to closeEvent, which asks before the dialog ends.
    connect(bar, &KyTitleBar::closeBtnClicked, this, &KyCourseListWidget::close);
    connect(bar, &KyTitleBar::minimizeBtnClicked, this, &KyCourseListWidget::showMinimized);

    m_tipLabel = new QLabel(this);
    m_tipLabel->setObjectName(QStringLiteral("refreshTipLabel"));
    m_tipLabel->setFixedSize(182, 33);
    m_tipLabel->setPixmap(QPixmap(QStringLiteral(":/res/refresh_tip.png")));
    m_tipLabel->hide();

    // The weekday in the interface's language: the translation names its locale.
    const QLocale dateLocale(tr("C", "locale of the date line"));
    ui->label_6->setText(dateLocale.toString(KyCourseItemWidget::serverNow(), tr("yyyy-MM-dd ddd")));

    connect(ui->refreshButton, &QPushButton::clicked, this, &KyCourseListWidget::onRefreshPage);
    connect(ui->refreshButton_2, &QPushButton::clicked, this, &KyCourseListWidget::onRefreshPage);

    m_movie = new QMovie(QStringLiteral(":/gif/loading.gif"), QByteArray(), this);
    m_movie->setBackgroundColor(Qt::white);
    m_movie->setSpeed(100);
    ui->loadingLabel->setMovie(m_movie);
    m_movie->start();

    m_timer = new QTimer(this);
    // One timeout per request; each start() sets the ten seconds going afresh.
    m_timer->setSingleShot(true);
    m_timer->setInterval(10000);
    connect(m_timer, &QTimer::timeout, this, &KyCourseListWidget::onTimeout);
    // The request object is shared by the process, so any roomlistReady arrives here, whoever
    // asked. With this as the receiver, the connection ends when the dialog is destroyed.
    connect(KyNetworkRequest::instance(), &KyNetworkRequest::roomlistReady, this,
            &KyCourseListWidget::onRoomlistReady);

    // The list page lays out only when shown: the headers follow it then.
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, &KyCourseListWidget::alignHeaders,
            Qt::QueuedConnection);

    m_rowTimer = new QTimer(this);
    // A zero interval fires once per pass of the event loop, so painting and input get their turn
    // between two batches of rows.
    m_rowTimer->setInterval(0);
    connect(m_rowTimer, &QTimer::timeout, this, &KyCourseListWidget::buildQueuedRows);

    if (line == 2)
        ui->btnMoreCourse->hide();
}

KyCourseListWidget::~KyCourseListWidget()
{
    delete ui;
}

// Prepares the address for openMoreCourse: the login data as JSON, encrypted and appended as the
// secret parameter to the teacher or student base address. Only students send a LoginType. If the
// encryption gives nothing, the address stays empty.
void KyCourseListWidget::computeMoreCourseAddress()
{
    const KyLoginIfo &login = KyUserInfo::instance()->loginInfo;
    QJsonObject object{{QStringLiteral("UserName"), login.userName}, {QStringLiteral("Password"), login.password}};
    if (!m_isTeacher)
        object.insert(QStringLiteral("LoginType"), login.loginType);
    const QString text = QString::fromLatin1(QJsonDocument(object).toJson(QJsonDocument::Indented));
    AESTools aes;
    // The result is a heap string that this function has to delete; null is treated like an empty
    // result.
    QString *secret = aes.Encrypt(&text);
    const QString encrypted = secret ? *secret : QString();
    delete secret;
    const QString base =
        m_isTeacher ? KyServerAddress::instance()->LmsTeacherUrl : KyServerAddress::instance()->LmsStudentUrl;
    if (encrypted.isEmpty()) {
        // Without the deployment's key there is no secret to hand over.
        m_moreCourseUrl.clear();
        return;
    }
    // Percent-encoding keeps characters such as + or & in the encrypted text from being read as
    // query syntax.
    m_moreCourseUrl = base + QStringLiteral("?secret=") + QString::fromLatin1(QUrl::toPercentEncoding(encrypted));
}

// Appends to the title already there, so it should be called once: a second call would add a
// second version.
void KyCourseListWidget::setTitleVersion(const QString &version)
{
    // The same capital V as at login and in the classroom title bar.
    ui->titleBar->setTitle(ui->titleBar->title() + QStringLiteral(" V") + version);
}

void KyCourseListWidget::failedToLoadCourse(const QString &text)
{
    Q_UNUSED(text)
    m_movie->stop();
    ui->stackedWidget->setCurrentIndex(LoadProblemPage);
}

// Requests a page but leaves the current page and rows in place until the answer arrives, unlike
// onRefreshPage.
void KyCourseListWidget::getPageRoomList(int page)
{
    // After an earlier timeout this flag would still make onRoomlistReady drop the new answer.
    m_timedOut = false;
    KyNetworkRequest::instance()->getRoomList(page, kPageSize);
    m_timer->start();
}

void KyCourseListWidget::onRefreshPage()
{
    ui->stackedWidget->setCurrentIndex(WaitPage);
    // Also empties the queue, so rows of the previous answer do not keep appearing while the new
    // one is awaited.
    clearRows();
    m_movie->start();
    m_timedOut = false;
    KyNetworkRequest::instance()->getRoomList(1, kPageSize);
    m_timer->start();
}

// Gives up on the request. The flag makes onRoomlistReady ignore an answer that comes in late, so
// the problem page stays until a new request is sent.
void KyCourseListWidget::onTimeout()
{
    m_timedOut = true;
    m_movie->stop();
    ui->stackedWidget->setCurrentIndex(LoadProblemPage);
}

// Turns an answer into a page: the problem page on failure, the no-lesson page when nothing is
// left to show, otherwise the list. The timer stops first, so that it cannot fire for a request
// that has been answered.
void KyCourseListWidget::onRoomlistReady(TekoResult result, QVariantMap info)
{
    m_timer->stop();
    if (m_timedOut)
        return;
    if (!result.result) {
        m_movie->stop();
        ui->stackedWidget->setCurrentIndex(LoadProblemPage);
        return;
    }
    if (KyUserInfo::instance()->businessLine == 2) {
        readLineTwo(info, KyUserInfo::instance()->loginInfo.userRole == Global::Teacher);
        return;
    }
    const int count = info.value(QStringLiteral("Count"), 0).toInt();
    if (count == 0) {
        ui->stackedWidget->setCurrentIndex(NoCoursePage);
        return;
    }
    ui->stackedWidget->setCurrentIndex(ListPage);
    clearRows();
    const QDateTime now = KyCourseItemWidget::serverNow();
    const QVariantList body = info.value(QStringLiteral("Body")).toList();
    int rows = 0;
    for (int i = 0; i < body.size(); ++i) {
        // Counts rows shown, not entries read, so ended lessons do not use up the page: of 6
        // entries with 2 already ended, the other 4 all get a row.
        if (rows == kPageSize) {
            qDebug() << "course list: the answer holds" << body.size() << "lessons, a page shows" << kPageSize;
            break;
        }
        KyCourseInfo course;
        if (!course.setCourseData(body.at(i).toMap())) {
            qWarning() << "course list: a lesson whose student id is longer than any id is left out";
            continue;
        }
        // The same comparison by which a row would read "complete"; a lesson that ends exactly now
        // is still listed.
        if (!(course.endTime < now)) {
            addRow(course);
            ++rows;
        }
        // The log is labelled with the first entry of the answer, even when that lesson has ended
        // and gets no row.
        if (i == 0)
            KyLog::instance()->setRoomInfo(QString::number(course.lessonId), course.roomName,
                                           QString::number(course.startTime.toMSecsSinceEpoch()),
                                           course.teacherRealName, course.studentName, course.studentGuid);
    }
    // Lessons that have all ended leave nothing to show: the no-lesson page says so.
    if (rows == 0)
        ui->stackedWidget->setCurrentIndex(NoCoursePage);
}

void KyCourseListWidget::readLineTwo(const QVariantMap &info, bool teacherView)
{
    clearRows();
    const QVariantList classes = info.value(QStringLiteral("data")).toList();
    if (classes.isEmpty()) {
        ui->stackedWidget->setCurrentIndex(NoCoursePage);
        return;
    }
    ui->stackedWidget->setCurrentIndex(ListPage);
    const QDateTime now = KyCourseItemWidget::serverNow();
    const QString ownType = teacherView ? QStringLiteral("TEACHER") : QStringLiteral("STUDENT");
    int rows = 0;
    int unusable = 0;
    for (const QVariant &entry : classes) {
        if (rows == kMostRowsLineTwo) {
            qDebug() << "course list: the answer holds" << classes.size() << "classes, the list shows"
                     << kMostRowsLineTwo;
            break;
        }
        const QVariantMap map = entry.toMap();
        KyCourseInfo course;
        course.roomId = map.value(QStringLiteral("classId"), 0).toInt();
        course.roomAlias = map.value(QStringLiteral("className")).toString();
        // Neither 2 nor 3, so the row shows no logo and keeps the default caption.
        course.courseType = 1;
        course.startTime = QDateTime::fromString(map.value(QStringLiteral("startTime")).toString(), kServiceTimeFormat);
        course.endTime = QDateTime::fromString(map.value(QStringLiteral("endTime")).toString(), kServiceTimeFormat);
        course.teacherId = map.value(QStringLiteral("teacherTekoId"), -1).toInt();
        course.roomName = KyUserInfo::cutName(map.value(QStringLiteral("className")).toString());
        course.roomType = 1;
        // Whole minutes: 2700 s give 45, and leftover seconds are dropped.
        course.durationMinutes = course.startTime.secsTo(course.endTime) / 60;

        bool linkUsable = true;
        const QVariantList links = map.value(QStringLiteral("classLinks")).toList();
        for (const QVariant &linkEntry : links) {
            const QVariantMap link = linkEntry.toMap();
            if (link.value(QStringLiteral("type")).toString() != ownType)
                continue;
            // Exactly one question mark is expected. A link ending in "?token=abc&lessonId=42"
            // splits into two parts, and the second one yields token2 "abc" and lessonId 42.
            const QStringList paramList = link.value(QStringLiteral("link")).toString().split(QLatin1Char('?'));
            if (paramList.size() != 2) {
                qDebug() << "paramList.size() != 2";
                linkUsable = false;
                break;
            }
            const QStringList params = paramList.at(1).split(QLatin1Char('&'));
            for (const QString &param : params) {
                // Splits at the first equals sign only, so a value that contains more of them
                // stays whole: "token=ab==" gives "ab==".
                const int eq = param.indexOf(QLatin1Char('='));
                if (eq < 0)
                    continue;
                const QString key = param.left(eq);
                const QString value = param.mid(eq + 1);
                if (key == QLatin1String("token"))
                    course.token2 = value;
                else if (key == QLatin1String("lessonId"))
                    course.lessonId = value.toInt();
            }
            // Only the first link of the user's own type counts.
            break;
        }
        // A class whose own link cannot be read cannot be entered: it gets no row,
        // the other classes still do.
        if (!linkUsable) {
            ++unusable;
            continue;
        }

        if (teacherView) {
            const QVariantList groups = map.value(QStringLiteral("groupNames")).toList();
            for (const QVariant &group : groups)
                course.studentName = KyUserInfo::cutName(group.toString());
        } else {
            const QVariantList teachers = map.value(QStringLiteral("teachers")).toList();
            // Only the first teacher is shown; nameEn steps in when nameCn is empty.
            if (!teachers.isEmpty()) {
                const QVariantMap first = teachers.first().toMap();
                const QString nameCn = first.value(QStringLiteral("nameCn")).toString();
                course.teacherRealName = KyUserInfo::cutName(nameCn.isEmpty() ? first.value(QStringLiteral("nameEn")).toString() : nameCn);
            }
        }
        if (!(course.endTime < now)) {
            addRow(course);
            ++rows;
        }
    }
    // Every class dropped (unusable links, all ended, unreadable times): the
    // no-lesson page rather than an empty list.
    if (rows == 0) {
        // Tells an answer whose links could not be read apart from one whose classes have simply
        // ended; the user sees the same page for both.
        if (unusable > 0)
            qDebug() << "course list: no class of the answer can be entered," << unusable << "without a usable link";
        ui->stackedWidget->setCurrentIndex(NoCoursePage);
    }
}

// The timer and the queue go first: rows still waiting from an old answer would otherwise be added
// to the new list.
void KyCourseListWidget::clearRows()
{
    m_rowTimer->stop();
    m_queuedRows.clear();
    ui->listWidget->clear();
}

// Builds the row now while the list is short, else queues it. The queue must also be empty for a
// direct build, because a later lesson would otherwise overtake the waiting ones. Of 100 lessons,
// 8 are built at once and 92 queued, which takes at least 5 turns of up to 20.
void KyCourseListWidget::addRow(const KyCourseInfo &course)
{
    if (m_queuedRows.isEmpty() && ui->listWidget->count() < kRowsAtOnce) {
        buildRow(course);
        return;
    }
    m_queuedRows.append(course);
    if (!m_rowTimer->isActive())
        m_rowTimer->start();
}

// One turn of the row timer. The time is checked after a row is built, so each turn makes progress
// even when a single row exceeds the budget.
void KyCourseListWidget::buildQueuedRows()
{
    QElapsedTimer spent;
    spent.start();
    for (int built = 0; built < kRowsPerTurn && !m_queuedRows.isEmpty(); ++built) {
        buildRow(m_queuedRows.takeFirst());
        if (spent.elapsed() >= kRowBudgetMs)
            break;
    }
    if (m_queuedRows.isEmpty())
        m_rowTimer->stop();
}

// The size hint of the item and the fixed size of the row must agree, and alignHeaders gives its
// template row the same 782 x 102; change them together or the headers no longer match the
// columns.
void KyCourseListWidget::buildRow(const KyCourseInfo &course)
{
    auto *item = new QListWidgetItem(ui->listWidget);
    item->setSizeHint(QSize(782, 102));
    auto *row = new KyCourseItemWidget(ui->listWidget);
    row->setCourseInfo(course);
    row->setFixedSize(782, 102);
    // Hands the row to the list, which removes it together with its item in clearRows.
    ui->listWidget->setItemWidget(item, row);
    connect(row, &KyCourseItemWidget::courseClicked, this, &KyCourseListWidget::onCourseClicked);
}

void KyCourseListWidget::onCourseClicked(KyCourseInfo courseInfo)
{
    KyUserInfo *user = KyUserInfo::instance();
    // Stored before courseClicked is emitted, so that receivers already find the chosen lesson in
    // KyUserInfo.
    user->courseInfo = courseInfo;
    // A teacher goes by the lesson's teacher name from here on; an empty one leaves the nickname
    // unchanged.
    if (user->loginInfo.userRole == Global::Teacher && !courseInfo.teacherRealName.isEmpty())
        user->loginInfo.userNickName = courseInfo.teacherRealName;
    emit courseClicked();
    setRefreshShown();
    accept();
}

void KyCourseListWidget::openMoreCourse()
{
    // The address is already percent-encoded, so it is parsed as such and its escapes are not
    // encoded again. An empty address opens nothing.
    if (!m_moreCourseUrl.isEmpty())
        QDesktopServices::openUrl(QUrl::fromEncoded(m_moreCourseUrl.toUtf8()));
}

// The event is refused each time and a question is asked instead; only the OK button ends the
// dialog, through onCloseWidget. That connection is queued so that reject() runs from the event
// loop and not inside the box's click signal.
void KyCourseListWidget::closeEvent(QCloseEvent *event)
{
    event->ignore();
    auto *box = new KYSelectMsgBox(this);
    box->setMessage(tr("Are you sure to quit?"));
    box->setLeftBtText(tr("OK"));
    box->setRightBtText(tr("Cancel"));
    connect(box, &KYSelectMsgBox::sigLeftBtClicked, this, &KyCourseListWidget::onCloseWidget, Qt::QueuedConnection);
    box->exec();
}

void KyCourseListWidget::onCloseWidget()
{
    setRefreshShown();
    // Ends with reject() because close() would lead back to the question.
    reject();
}

void KyCourseListWidget::placeTip()
{
    const QPushButton *refresh = ui->titleBar->getRefreshButton();
    const QPoint at = refresh->pos();
    // Puts the tip below the button, shifted 18 pixels right of centring on the button's left
    // edge: for a button at x 700 the 182 pixel tip starts at 700 - 91 + 18 = 627.
    m_tipLabel->move(at.x() - m_tipLabel->width() / 2 + 18, at.y() + 30);
}

// Places each header over its column. The positions are measured on a hidden template row and not
// on a real one, so they are also right for an empty list. The first call creates that row and
// takes the headers out of their layout, which would otherwise move them back.
void KyCourseListWidget::alignHeaders()
{
    QWidget *viewport = ui->listWidget->viewport();
    if (!m_templateRow) {
        m_templateRow = new KyCourseItemWidget(viewport);
        m_templateRow->setObjectName(QStringLiteral("headerTemplateRow"));
        m_templateRow->hide();
        m_templateRow->setFixedSize(782, 102);
        // The headers leave the header row's layout: they follow the columns.
        QLayout *headerLayout = ui->widget->layout();
        for (QWidget *header : {static_cast<QWidget *>(ui->labelHeaderCourse), static_cast<QWidget *>(ui->label_4),
                                static_cast<QWidget *>(ui->label), static_cast<QWidget *>(ui->labelRoleString),
                                ui->widget_2})
            headerLayout->removeWidget(header);
        for (QWidget *header : {static_cast<QWidget *>(ui->labelHeaderCourse), static_cast<QWidget *>(ui->label_4),
                                static_cast<QWidget *>(ui->label), static_cast<QWidget *>(ui->labelRoleString),
                                ui->widget_2}) {
            // Width limits set on the headers would still restrict setGeometry, so they are
            // lifted.
            header->setMinimumWidth(0);
            header->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        // The name header's text starts where the names start.
        ui->labelHeaderCourse->setStyleSheet(QStringLiteral("QLabel{padding-left:36px;}"));
    }
    // Qt does not lay out a hidden widget by itself; without this the columns below would have no
    // valid positions.
    m_templateRow->layout()->activate();
    // A row may start to the right of the viewport's edge; an empty list counts as 0.
    const int rowX = ui->listWidget->count() > 0 ? ui->listWidget->visualItemRect(ui->listWidget->item(0)).x() : 0;
    const int headerHeight = ui->widget->height();
    // Carries the left edge of a column from the template row through the viewport and the dialog
    // into the header bar. Without a width the header takes over that of the column; with one it
    // is centred on the column.
    const auto over = [&](QWidget *header, const char *column, int width = -1) {
        const QWidget *c = m_templateRow->findChild<QWidget *>(QLatin1String(column));
        if (!c)
            return;
        const QPoint at = ui->widget->mapFrom(this, viewport->mapTo(this, QPoint(rowX + c->mapTo(m_templateRow, QPoint()).x(), 0)));
        const int w = width > 0 ? width : c->width();
        const int x = width > 0 ? at.x() + (c->width() - w) / 2 : at.x();
        header->setGeometry(x, 0, w, headerHeight);
    };
    over(ui->labelHeaderCourse, "labelCourseName");
    over(ui->label_4, "LabDate");
    over(ui->label, "labelTime");
    over(ui->labelRoleString, "labelTeacher");
    // The header is wider than the 100 pixel button, so it starts (100 - 160) / 2 = -30 pixels
    // from the button's left edge.
    over(ui->widget_2, "pushButton", 160);
    ui->label_4->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void KyCourseListWidget::resizeEvent(QResizeEvent *event)
{
    FramelessDialog::resizeEvent(event);
    alignHeaders();
}

void KyCourseListWidget::showEvent(QShowEvent *event)
{
    // The tip comes up by itself only until the flag is stored, which a press on refresh, a chosen
    // lesson or a confirmed quit does.
    if (!refreshShown()) {
        placeTip();
        m_tipLabel->show();
        m_tipLabel->raise();
    }
    FramelessDialog::showEvent(event);
    alignHeaders();
}

void KyCourseListWidget::paintEvent(QPaintEvent *event)
{
    FramelessDialog::drawShadowedWidget(this);
    FramelessDialog::paintEvent(event);
}

// Drives the tip of the refresh button. Nothing is consumed here: events go on to the base class,
// so the button keeps working as usual.
bool KyCourseListWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->titleBar->getRefreshButton()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A press while the tip is visible counts as having seen it.
            if (m_tipLabel->isVisible()) {
                m_tipLabel->hide();
                setRefreshShown();
            }
            break;
        case QEvent::Leave:
            // Until the flag is stored the tip stays when the mouse leaves; afterwards it behaves
            // like a hover hint.
            if (refreshShown())
                m_tipLabel->hide();
            break;
        case QEvent::Enter:
            if (!m_tipLabel->isVisible()) {
                placeTip();
                m_tipLabel->show();
                m_tipLabel->raise();
            }
            break;
        default:
            break;
        }
    }
    return FramelessDialog::eventFilter(watched, event);
}
