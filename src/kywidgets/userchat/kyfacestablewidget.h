#pragma once

#include "kychatutil.h"
#include "kywidgets_export.h"

#include <QTableWidget>

class KyFaceLabel;

// The grid of emoticons, filled from the event loop after the entries are given.
class KYWIDGETS_EXPORT KyFacesTableWidget : public QTableWidget
{
    Q_OBJECT
public:
    explicit KyFacesTableWidget(QWidget *parent = nullptr);

    void setFacesInfo(const QList<KyFaceInfo> &faces);
    void addFaceItem(int row, int column, KyFaceLabel *label);
    QWidget *centerWidget(QWidget *widget);

signals:
    void faceSelected(QString shortcut);

private slots:
    void initFaces();

private:
    int m_columns = 1;
    QList<KyFaceInfo> m_faces;
};
