#pragma once

#include "kychatinfo.h"
#include "kywidgets_export.h"
#include "uicommon/basestylewidget.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

class KyFacesWidget;
class Ui_KyChatWidget;

// The classroom's chat panel: the discussion (message list and input) and the notes.
class KYWIDGETS_EXPORT KyChatWidget : public BaseStyleWidget
{
    Q_OBJECT
public:
    explicit KyChatWidget(QWidget *parent = nullptr);
    ~KyChatWidget() override;

    void setTitleVisible(bool visible);
    void setMyselfSessionId(const QString &id);
    void setMyselfRole(int role);
    void setMyselfNickName(const QString &nickName);
    void setIsLayout1280(bool compact);

signals:
    void sendMessage(QString msg);
    void askQuestion(QVariantMap map);
    void solveQuestion(QVariantMap map);
    void cutPicture();

public slots:
    void setModeInfo(QStringList info);
    void onReciverMessage(KyChatInfo msg);

private slots:
    void onSendMsg();
    void onShowFaces();
    void initFaces();
    void addFace(QString str);
    void onTextChanged();
    void onButtonToggled(int id);

private:
    Ui_KyChatWidget *ui = nullptr;
    QPointer<KyFacesWidget> m_faces;
    QString m_myselfId;
    int m_myselfRole = 0;
    QString m_myselfNickName;
    // Own lines whose fate the signaling client has not told yet (line id, text), in
    // the order they were sent; it tells in the same order.
    QList<QPair<int, QString>> m_unconfirmed;
    // Those of them that wait for the room (marked as waiting in the list).
    QSet<int> m_held;
};
