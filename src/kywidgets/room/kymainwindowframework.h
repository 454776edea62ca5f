#pragma once

#include "kywidgets_export.h"

#include <QMainWindow>

class QLayout;
class QSplitter;
class Ui_KyMainWindowFramework;

// The frame of the classroom window: lays out every region of the classroom as a
// placeholder and puts the real panels in their places. Keeps the video panel at a
// fixed aspect ratio at the top of the right-hand splitter, owns the tool column
// (documents, whiteboard, accompaniment) and lets a frameless window be minimised
// and brought back frameless.
class KYWIDGETS_EXPORT KyMainWindowFramework : public QMainWindow
{
    Q_OBJECT
public:
    explicit KyMainWindowFramework(QWidget *parent = nullptr);
    ~KyMainWindowFramework() override;

    void setTitleWidget(QWidget *widget);
    void setThumbnailListWidget(QWidget *widget);
    // Also connects the whiteboard button to the panel's addDoc() slot.
    void setDocWidget(QWidget *widget);
    void setDocToolBarWidget(QWidget *widget);
    void setVideoWidget(QWidget *widget);
    void setUserListWidget(QWidget *widget);
    void setChatWidget(QWidget *widget);

    // Puts `in` where `out` stands in the splitter; `out` is left without a parent.
    void exchangeVideoWidget(QWidget *out, QWidget *in);
    // true disables the accompaniment button, false enables it.
    void setAudioEnabled(bool disabled);
    void setLeftPanelVisible(bool visible);
    QPoint getLeftToolPos() const;
    QSize getLeftToolSize() const;
    void resizeToolInLayout1280();

public slots:
    void showMinimized();

signals:
    void audioClicked();
    void documentClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void replaceWithRealWidget(QWidget *&placeholder, QWidget *panel, QLayout *layout);
    void replaceWithRealWidget(QWidget *&placeholder, QWidget *panel, QSplitter *splitter);
    bool splitterReplaceWidget(QSplitter *splitter, QWidget *from, QWidget *to);
    void resizeVideoWidget();
    void setSplitterInitialLayout();

    Ui_KyMainWindowFramework *ui = nullptr;
};
