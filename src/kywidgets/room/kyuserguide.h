#pragma once

#include "kywidgets_export.h"

#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QTimer>

class KYUersguideFirst;
class KYUserGuideTip;
class Ui_KYUserGuide;

// The first-use guide over the whole screen: a welcome card, then a tour of three
// (student) or four (teacher) steps, each dimming the screen except the controls it
// explains, with a speech-bubble tip.
class KYWIDGETS_EXPORT KYUserGuide : public QDialog
{
    Q_OBJECT
public:
    KYUserGuide(bool teacher, QWidget *parent = nullptr);
    ~KYUserGuide() override;

    // The controls' rectangles in the guide's own coordinates.
    // inGuide: a point of a widget (such as a control's corner) in those coordinates.
    QPoint inGuide(const QWidget *widget, const QPoint &point) const;
    void setBeginClassRect(const QPoint &pos, const QSize &size);
    void setNetworkRect(const QPoint &pos, const QSize &size);
    void setDocumentRect(const QPoint &pos, const QSize &size);
    void setToolRect(const QPoint &pos, const QSize &size);
    void setSettingRect(const QPoint &pos, const QSize &size);

    KYUserGuideTip *tip() const { return m_tip; }

signals:
    void finished();
    void begin();

public slots:
    void onStepChanged(int step);
    void onBegin();
    void onFinished();
    void onAgain();
    void newUserGuide();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takePictureBeneath();
    void takeRedrawnParts();
    void followCompositor();

    // Without see-through windows: the window beneath, taken when the guide shows and
    // again whenever that window takes another size or place (a window manager
    // maximises the classroom after it is shown) or draws something anew (a member
    // joins, a page loads), and where it lies in the guide.
    QPixmap m_beneath;
    QPoint m_beneathPos;
    QPointer<QWidget> m_under;
    QTimer m_pictureTimer;
    QRegion m_redrawn;
    QTimer m_redrawnTimer;
    bool m_grabbing = false;
    // Whether the guide is drawn see-through (a compositor runs) or as that opaque
    // picture; a compositor that starts or stops while the guide is up switches it.
    bool m_seeThrough = false;
    QTimer m_compositorTimer;

    Ui_KYUserGuide *ui = nullptr;
    KYUserGuideTip *m_tip = nullptr;
    KYUersguideFirst *m_first = nullptr;
    bool teacher = false;
    bool m_showBeginClass = false;
    bool m_showNetwork = false;
    bool m_showDocument = false;
    bool m_showTool = false;
    bool m_showSetting = false;
    QPoint m_beginClassPos;
    QSize m_beginClassSize;
    QPoint m_networkPos;
    QSize m_networkSize;
    QPoint m_documentPos;
    QSize m_documentSize;
    QPoint m_toolPos;
    QSize m_toolSize;
    QPoint m_settingPos;
    QSize m_settingSize;
};
