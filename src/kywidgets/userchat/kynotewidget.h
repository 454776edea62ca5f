#pragma once

#include "kywidgets_export.h"

#include <QWidget>

class Ui_KyNoteWidget;

// The private notes page of the chat panel, saved to a text file on request.
class KYWIDGETS_EXPORT KyNoteWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KyNoteWidget(QWidget *parent = nullptr);
    ~KyNoteWidget() override;

    QString savePath() const { return m_savePath; }

public slots:
    void closeNote();

private slots:
    void onSave();
    void onTextChanged();

private:
    Ui_KyNoteWidget *ui = nullptr;
    QString m_savePath;
};
