/*
 * Gives dialogs a common shell, into which a caller puts a title, a centre widget and buttons. The
 * choice comes back twice, as the buttonClicked signal and as the QDialog result code. Setters for
 * texts, pictures and heights pass straight on to the child widgets, while the title and
 * background colours are stored for paintEvent to read.
 */
#pragma once

#include "kywidgets_export.h"

#include <QColor>
#include <QDialog>
#include <QList>

class BaseStyleWidget;
class MToolButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSignalMapper;
class QVBoxLayout;

// A frameless modal dialog with a green title band (icon, title, close button), a
// replaceable centre widget and a centred row of push buttons; dragged by the mouse.
class KYWIDGETS_EXPORT BaseDialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QColor titleColor READ titleColor WRITE setTitleColor)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
public:
    explicit BaseDialog(QWidget *parent = nullptr);

    void setTitleText(const QString &text);
    void setTitleHeight(int height);
    void setTitleObjectName(const QString &name);
    void setTitlePixmap(const QPixmap &pixmap);
    void setTitleIconVisible(bool visible);
    void setTitleTextVisible(bool visible);
    void setTitleCloseButton(const QPixmap &pixmap, int states);
    void setCloseButtonVisible(bool visible);
    void setTitleColor(const QColor &color);
    QColor titleColor() const;
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const;
    void setButtonVisible(bool visible);
    void setBottomVisible(bool visible);
    void setButtonWidgetHeight(int height);
    void setBottomLineVisible(bool visible);
    void setBottomLineColor(const QColor &color);
    void setButtonWidget(QWidget *widget);
    void setCenterWidget(QWidget *widget);
    void addButton(QPushButton *button);
    void addButtonText(const QString &text);
    void buttonEnd();
    QList<QPushButton *> getButtons() const;

signals:
    // Emitted for buttons made by addButtonText only; a button passed to addButton has to be
    // connected by its owner.
    void buttonClicked(int id);

private slots:
    void onCloseClicked();
    void onButtonClicked(int id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // Holds the buttons of addButton and addButtonText in call order, so an index here equals the
    // id only while addButtonText alone is used.
    QList<QPushButton *> m_buttons;
    BaseStyleWidget *m_titleBand = nullptr;
    QWidget *m_buttonWidget = nullptr;
    QLabel *m_titleIcon = nullptr;
    QLabel *m_titleText = nullptr;
    MToolButton *m_closeButton = nullptr;
    QHBoxLayout *m_buttonLayout = nullptr;
    QVBoxLayout *m_mainLayout = nullptr;
    QSignalMapper *m_mapper = nullptr;
    QWidget *m_centerWidget = nullptr;
    QColor m_bottomLineColor = QColor(QStringLiteral("#d7d6d6"));
    bool m_bottomLineVisible = false;
    // Rises with each addButtonText call and is not reset, which keeps the ids distinct within one
    // dialog.
    int m_nextButtonId = 0;
    QColor m_backgroundColor = QColor(Qt::white);
    QColor m_titleColor;
    bool m_pressed = false;
    // The pointer's place relative to the window's top left corner: grabbed at (30, 12), the
    // corner stays 30 pixels left of the pointer and 12 above it.
    QPoint m_dragOffset;
};
