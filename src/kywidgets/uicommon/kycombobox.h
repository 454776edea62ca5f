#pragma once

#include "kywidgets_export.h"

#include <QComboBox>

// A styled combo box with a list view as drop-down that ignores the mouse wheel.
class KYWIDGETS_EXPORT KyComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit KyComboBox(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
