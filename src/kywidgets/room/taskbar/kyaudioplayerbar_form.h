/*
 * Builds the widget tree of the player bar: an outer body that draws the shadow, a white panel
 * inside it, and in the panel a title row, the position slider and a row of controls. setupUi has
 * to run before any of the pointers is used; it creates the widgets, nests the layouts and fills
 * in the texts last. Object names tie the parts together, since the style sheet picks its rules by
 * them. The widgets all get a Qt parent, so deleting this object frees the pointers and not the
 * widgets.
 */
#pragma once

#include "uicommon/slider.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Form of the floating accompaniment player bar.
class Ui_KyAudioPlayerBar
{
public:
    QVBoxLayout *_2;
    // Body whose style sheet border is the shadow. place() changes its width together with that of
    // widget_2, keeping them 40 pixels apart.
    QWidget *widget;
    QVBoxLayout *verticalLayout_2;
    // White panel holding the controls, and the only part left visible when no compositor runs.
    QWidget *widget_2;
    QVBoxLayout *verticalLayout;
    QHBoxLayout *horizontalLayout;
    QLabel *playName;
    QPushButton *pushButtonClose;
    // A Slider and not a plain QSlider because the bar connects to its grooveRelease signal.
    Slider *horizontalSlider;
    QHBoxLayout *horizontalLayout_2;
    QHBoxLayout *horizontalLayout_4;
    QPushButton *pushButtonMute;
    // Thin divider next to the mute button; setMuteVisible shows and hides the two together.
    QLabel *label_2;
    QPushButton *pushButtonPlay;
    QHBoxLayout *horizontalLayout_3;
    QLabel *labelCurrent;
    QLabel *label_4;
    QLabel *labelTotal;
    // Serves as an indicator: the bar disables it and checks it when the volume is 0.
    QPushButton *pushButtonVol;
    QSlider *horizontalSliderVol;
    QLabel *label_6;

    void setupUi(QDialog *KyAudioPlayerBar)
    {
        // A name given to the dialog beforehand is kept.
        if (KyAudioPlayerBar->objectName().isEmpty())
            KyAudioPlayerBar->setObjectName(QString::fromUtf8("KyAudioPlayerBar"));
        KyAudioPlayerBar->resize(740, 185);
        // Set on the dialog, so the rules also reach the children created after this line.
        KyAudioPlayerBar->setStyleSheet(QString::fromUtf8(styleSheet()));
        _2 = new QVBoxLayout(KyAudioPlayerBar);
        _2->setSpacing(0);
        _2->setObjectName(QString::fromUtf8("_2"));
        _2->setContentsMargins(0, 0, 0, 0);

        widget = new QWidget(KyAudioPlayerBar);
        widget->setObjectName(QString::fromUtf8("widget"));
        widget->setFixedSize(QSize(740, 185));
        verticalLayout_2 = new QVBoxLayout(widget);
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        // The 20-pixel shadow border of the body holds the content in.
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);

        widget_2 = new QWidget(widget);
        widget_2->setObjectName(QString::fromUtf8("widget_2"));
        // What the shadow border leaves of the body: 740 - 2 * 20 by 185 - 2 * 20.
        widget_2->setFixedSize(QSize(700, 145));
        verticalLayout = new QVBoxLayout(widget_2);
        verticalLayout->setSpacing(0);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setContentsMargins(20, 20, 20, 20);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        // -1 sets no value for the right and bottom margins, which leaves them at the layout's
        // default.
        horizontalLayout->setContentsMargins(0, 0, -1, -1);
        playName = new QLabel(widget_2);
        playName->setObjectName(QString::fromUtf8("playName"));
        horizontalLayout->addWidget(playName);
        pushButtonClose = button(widget_2, "pushButtonClose", QSize(16, 16));
        horizontalLayout->addWidget(pushButtonClose);
        verticalLayout->addLayout(horizontalLayout);
        // This spacer and the equal one after the slider share the spare height, which keeps the
        // slider midway between the two rows.
        verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

        // No range is set here; Qt's default of 0 to 99 holds until onValueChanged brings the
        // duration.
        horizontalSlider = new Slider(widget_2);
        horizontalSlider->setObjectName(QString::fromUtf8("horizontalSlider"));
        horizontalSlider->setFixedHeight(30);
        horizontalSlider->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalSlider->setOrientation(Qt::Horizontal);
        verticalLayout->addWidget(horizontalSlider);
        verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setSpacing(10);
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        horizontalLayout_4 = new QHBoxLayout();
        horizontalLayout_4->setSpacing(20);
        horizontalLayout_4->setObjectName(QString::fromUtf8("horizontalLayout_4"));
        pushButtonMute = button(widget_2, "pushButtonMute", QSize(18, 26));
        // Checkable so that clicked carries the new state and getMute can read it back; checked
        // means muted.
        pushButtonMute->setCheckable(true);
        horizontalLayout_4->addWidget(pushButtonMute);
        label_2 = new QLabel(widget_2);
        label_2->setObjectName(QString::fromUtf8("label_2"));
        label_2->setFixedSize(QSize(1, 12));
        horizontalLayout_4->addWidget(label_2);
        pushButtonPlay = button(widget_2, "pushButtonPlay", QSize(30, 30));
        // The checked state is what playPause receives, and it also selects the pause picture.
        pushButtonPlay->setCheckable(true);
        horizontalLayout_4->addWidget(pushButtonPlay);
        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setSpacing(0);
        horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
        labelCurrent = timeLabel(widget_2, "labelCurrent");
        horizontalLayout_3->addWidget(labelCurrent);
        label_4 = timeLabel(widget_2, "label_4");
        horizontalLayout_3->addWidget(label_4);
        labelTotal = timeLabel(widget_2, "labelTotal");
        horizontalLayout_3->addWidget(labelTotal);
        horizontalLayout_4->addLayout(horizontalLayout_3);
        horizontalLayout_2->addLayout(horizontalLayout_4);
        // Pushes the volume controls to the right edge. An Expanding spacer may shrink to nothing,
        // so its 40 pixels do not add to the minimum width that place() reads from the layout.
        horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        pushButtonVol = button(widget_2, "pushButtonVol", QSize(27, 25));
        pushButtonVol->setCheckable(true);
        horizontalLayout_2->addWidget(pushButtonVol);
        horizontalSliderVol = new QSlider(widget_2);
        horizontalSliderVol->setObjectName(QString::fromUtf8("horizontalSliderVol"));
        horizontalSliderVol->setFixedWidth(114);
        horizontalSliderVol->setCursor(QCursor(Qt::PointingHandCursor));
        // Moves the volume by 2 per page step, where Qt's default would be 10.
        horizontalSliderVol->setPageStep(2);
        horizontalSliderVol->setOrientation(Qt::Horizontal);
        horizontalLayout_2->addWidget(horizontalSliderVol);
        label_6 = new QLabel(widget_2);
        label_6->setObjectName(QString::fromUtf8("label_6"));
        // Reserves room so that the slider beside it stays put when the number grows from one
        // digit to three, as long as the text fits in 35 pixels.
        label_6->setMinimumWidth(35);
        horizontalLayout_2->addWidget(label_6);
        verticalLayout->addLayout(horizontalLayout_2);

        verticalLayout_2->addWidget(widget_2);
        _2->addWidget(widget);

        retranslateUi(KyAudioPlayerBar);
        // Connects slots named on_object_signal. The bar's own slots do not follow that pattern;
        // its constructor connects them by hand.
        QMetaObject::connectSlotsByName(KyAudioPlayerBar);
    }

    // Puts the placeholder texts back as well: run during playback, it would replace the file name
    // and both times until they are next set.
    void retranslateUi(QDialog *KyAudioPlayerBar)
    {
        KyAudioPlayerBar->setWindowTitle(tr("Form"));
        playName->setText(tr("name"));
        labelCurrent->setText(tr("00:00"));
        label_4->setText(tr("/"));
        labelTotal->setText(tr("00:00"));
    }

private:
    // This class is no QObject and so inherits no tr(). The context string has to match the one in
    // the translation files, or the text stays untranslated.
    static QString tr(const char *text)
    {
        return QCoreApplication::translate("KyAudioPlayerBar", text, nullptr);
    }

    // The name has to match an id in styleSheet(), or the button gets no picture. Without focus, a
    // click does not take the keyboard away from another widget. The close button alone keeps the
    // ordinary cursor.
    static QPushButton *button(QWidget *parent, const char *name, const QSize &size)
    {
        auto *b = new QPushButton(parent);
        b->setObjectName(QString::fromUtf8(name));
        b->setFixedSize(size);
        b->setFocusPolicy(Qt::NoFocus);
        if (qstrcmp(name, "pushButtonClose") != 0)
            b->setCursor(QCursor(Qt::PointingHandCursor));
        return b;
    }

    // Sets no text or size: the text comes from retranslateUi and the font from the style sheet
    // rule for the given name.
    static QLabel *timeLabel(QWidget *parent, const char *name)
    {
        auto *label = new QLabel(parent);
        label->setObjectName(QString::fromUtf8(name));
        return label;
    }

    // Order matters among rules of equal weight, where the later one wins: :checked follows
    // :hover, so a muted microphone keeps its muted picture under the pointer. The negative handle
    // margins let the handle stand out over its groove: 8 + 2 * 7 = 22 pixels, which is the
    // 20-pixel handle plus its two 1-pixel borders, and for the volume 4 + 2 * 5 = 14, which is 12
    // plus 2. Changing a groove or handle height means changing the margin with it.
    static const char *styleSheet()
    {
        return "#widget { border-image: url(:/res/bg_shadow.png) 20 20 20 20; border-width: 20px; }\n"
               "#widget_2 { background: #FFFFFF; }\n"
               "#playName { font-size: 16px; color: #494949; }\n"
               "#labelCurrent, #label_4, #labelTotal { font-size: 16px; color: #757575; }\n"
               "#label_2 { background: #D8D8D8; }\n"
               "#label_6 { font-size: 16px; color: #02C386; }\n"
               "#pushButtonClose { border: none; background: transparent;"
               " image: url(:/res/playerbar_close.png); }\n"
               "#pushButtonMute { border: none; background: transparent; image: url(:/res/mic_normal.svg); }\n"
               "#pushButtonMute:hover { image: url(:/res/mic_hover.svg); }\n"
               "#pushButtonMute:checked { image: url(:/res/mute_mic.svg); }\n"
               "#pushButtonPlay { border: none; background: transparent; image: url(:/res/play_normal.svg); }\n"
               "#pushButtonPlay:hover { image: url(:/res/play_hover.svg); }\n"
               "#pushButtonPlay:checked { image: url(:/res/pause_normal.svg); }\n"
               "#pushButtonPlay:checked:hover { image: url(:/res/pause_hover.svg); }\n"
               "#pushButtonVol { border: none; background: transparent; image: url(:/res/sound_normal.svg); }\n"
               "#pushButtonVol:checked { image: url(:/res/mute_sound.svg); }\n"
               "#horizontalSlider::groove:horizontal { height: 8px; background: #eeeeee; border-radius: 3px; }\n"
               "#horizontalSlider::sub-page:horizontal { background: #06C386; border-radius: 3px; }\n"
               "#horizontalSlider::add-page:horizontal { background: #eeeeee; border-radius: 3px; }\n"
               "#horizontalSlider::handle:horizontal { width: 20px; height: 20px; margin: -7px 0;"
               " background: #FFFFFF; border: 1px solid #EEEEEE; border-radius: 10px; }\n"
               "#horizontalSliderVol::groove:horizontal { height: 4px; background: #EEEEEE; border-radius: 2px; }\n"
               "#horizontalSliderVol::sub-page:horizontal { background: #06C386; border-radius: 2px; }\n"
               "#horizontalSliderVol::handle:horizontal { width: 12px; height: 12px; margin: -5px 0;"
               " background: #FFFFFF; border: 1px solid #EEEEEE; border-radius: 6px; }\n";
    }
};
