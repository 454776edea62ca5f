#pragma once

#include "kywidgets_export.h"

#include <QWidget>

// The emoticon pop-up of the chat panel: picking a face closes it.
class KYWIDGETS_EXPORT KyFacesWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KyFacesWidget(QWidget *parent = nullptr);

    void initUI();

signals:
    void faceSelected(QString shortcut);

private slots:
    void onFaceSelected(QString shortcut);
};
