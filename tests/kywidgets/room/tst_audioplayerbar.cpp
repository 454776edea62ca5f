// The accompaniment player bar: file name, position slider and its seek requests,
// times, volume, play/pause, close and the microphone mute.
#include "room/taskbar/kyaudioplayerbar.h"
#include "uicommon/slider.h"

#include "kytest.h"

#include <QLabel>
#include <QPushButton>
#include <QStyleOptionSlider>
#include <QtTest>

// Plays both the media and the user against a real KyAudioPlayerBar and checks what the bar shows
// and emits. Progress goes in through onValueChanged, user actions go in as clicks and events on
// inner widgets looked up by object name, and results are read from labels, button states and
// signal spies. Each test builds its own bar, so no widget state passes from one to the next.
// Tests that send mouse events or check visibility show the bar and wait for its exposure first.
class TestAudioPlayerBar : public QObject
{
    Q_OBJECT
private:
    template<typename T = QLabel>
    static T *child(QWidget *bar, const char *name)
    {
        return bar->findChild<T *>(QString::fromLatin1(name));
    }
    // The rectangle follows the slider's present range and value, so it has to be asked for again
    // after either changes: 10 of 100 puts the handle at a tenth of its travel, 10 of 200 at a
    // twentieth.
    static QRect handleRect(Slider *slider)
    {
        QStyleOptionSlider option;
        slider->initStyleOption_Qt430(&option);
        return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    }

private slots:
    void nameOfFile_data();
    void nameOfFile();
    void times_data();
    void times();
    void heldHandleKeepsPosition();
    void seekRequests_data();
    void seekRequests();
    void volume();
    void playPauseAndClose();
    void microphoneMute();
};

void TestAudioPlayerBar::nameOfFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("shown");
    // The first twelve characters are kept and three dots follow, so this 20-character name loses
    // its extension too. The next row has exactly twelve and stays whole.
    QTest::addRow("long name cut") << "twenty_chars_123.mp3" << true << "twenty_chars...";
    QTest::addRow("twelve shown whole") << "abcdefgh.mp3" << true << "abcdefgh.mp3";
    QTest::addRow("missing file") << "gone.mp3" << false << "";
}

void TestAudioPlayerBar::nameOfFile()
{
    QFETCH(QString, fileName);
    QFETCH(bool, exists);
    QFETCH(QString, shown);
    const QString path = KyTest::tempDir() + QLatin1Char('/') + fileName;
    if (exists)
        QVERIFY(KyTest::writeFile(path, "ID3"));
    KyAudioPlayerBar bar;
    auto *play = child<QPushButton>(&bar, "pushButtonPlay");
    QVERIFY(!play->isChecked());
    bar.playAudio(path);
    QCOMPARE(child(&bar, "playName")->text(), shown);
    QVERIFY(play->isChecked());
}

void TestAudioPlayerBar::times_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::addRow("start") << 0 << "00:00";
    QTest::addRow("65 s") << 65 << "01:05";
    // Minutes are not carried into hours and may need three digits: 6000 / 60 gives 100:00.
    QTest::addRow("one hour") << 3600 << "60:00";
    QTest::addRow("100 minutes") << 6000 << "100:00";
}

void TestAudioPlayerBar::times()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    KyAudioPlayerBar bar;
    bar.onValueChanged(seconds, seconds);
    QCOMPARE(child(&bar, "labelCurrent")->text(), text);
    QCOMPARE(child(&bar, "labelTotal")->text(), text);
    QCOMPARE(child<Slider>(&bar, "horizontalSlider")->maximum(), seconds);
}

void TestAudioPlayerBar::heldHandleKeepsPosition()
{
    KyAudioPlayerBar bar;
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    auto *slider = child<Slider>(&bar, "horizontalSlider");
    bar.onValueChanged(10, 100);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handleRect(slider).center());
    QVERIFY(slider->isSliderDown());
    bar.onValueChanged(30, 200);
    // While the handle is held, a progress report reaches the range but not the value or either
    // text. The total therefore still shows the earlier 100 s as 01:40 although the maximum is
    // already 200.
    QCOMPARE(slider->maximum(), 200);
    QCOMPARE(slider->value(), 10);
    QCOMPARE(child(&bar, "labelCurrent")->text(), QStringLiteral("00:10"));
    QCOMPARE(child(&bar, "labelTotal")->text(), QStringLiteral("01:40"));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, handleRect(slider).center());
    // The first report after the release is taken in full again: 30 s becomes the position and 200
    // s gives 03:20.
    bar.onValueChanged(30, 200);
    QCOMPARE(slider->value(), 30);
    QCOMPARE(child(&bar, "labelCurrent")->text(), QStringLiteral("00:30"));
    QCOMPARE(child(&bar, "labelTotal")->text(), QStringLiteral("03:20"));
}

void TestAudioPlayerBar::seekRequests_data()
{
    QTest::addColumn<bool>("drag");
    QTest::addColumn<int>("requests");
    QTest::addRow("click on the groove") << false << 1;
    QTest::addRow("drag of the handle") << true << 2;
}

void TestAudioPlayerBar::seekRequests()
{
    QFETCH(bool, drag);
    QFETCH(int, requests);
    KyAudioPlayerBar bar;
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    auto *slider = child<Slider>(&bar, "horizontalSlider");
    bar.onValueChanged(0, 600);
    // Attached after the first progress report, so that it counts only what the mouse causes.
    QSignalSpy seeks(&bar, &KyAudioPlayerBar::seekPos);
    // Three quarters of the way along a range of 600 is about 450, which leaves a wide margin over
    // the 300 checked below whatever the handle's width.
    const QPoint target(slider->width() * 3 / 4, slider->height() / 2);
    if (drag) {
        const QPoint start = handleRect(slider).center();
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, start);
        // Built by hand because a drag needs the left button in the set of held buttons, while the
        // button that caused the event is none for a move.
        QMouseEvent move(QEvent::MouseMove, target, slider->mapToGlobal(target), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
    } else {
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, target);
    }
    QVERIFY(slider->value() > 300);
    // The text follows the slider before the button is released; a value of 450 would read 07:30.
    QCOMPARE(child(&bar, "labelCurrent")->text(),
             QStringLiteral("%1:%2").arg(slider->value() / 60, 2, 10, QLatin1Char('0'))
                 .arg(slider->value() % 60, 2, 10, QLatin1Char('0')));
    bar.onValueChanged(5, 600);  // the media's progress does not move the slider meanwhile
    QVERIFY(slider->value() > 300);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, target);
    QCOMPARE(seeks.count(), requests);
    // The comparison is with the final value, so a drag that also asked for its starting position
    // 0 would fail here.
    for (const QList<QVariant> &seek : seeks)
        QCOMPARE(seek.at(0).toInt(), slider->value());
}

void TestAudioPlayerBar::volume()
{
    KyAudioPlayerBar bar;
    QCOMPARE(bar.getVolume(), 65);
    QCOMPARE(child(&bar, "label_6")->text(), QStringLiteral("65"));
    auto *vol = child<QPushButton>(&bar, "pushButtonVol");
    QVERIFY(!vol->isEnabled());
    QSignalSpy changes(&bar, &KyAudioPlayerBar::volumeChanged);
    bar.setVolume(0);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().at(0).toInt(), 0);
    QVERIFY(vol->isChecked());
    QCOMPARE(child(&bar, "label_6")->text(), QStringLiteral("0"));
    // Setting the volume it already has must not emit again, so a listener that writes the value
    // back causes no endless loop.
    bar.setVolume(0);
    QCOMPARE(changes.count(), 1);
    bar.setVolume(40);
    QVERIFY(!vol->isChecked());
    QCOMPARE(changes.last().at(0).toInt(), 40);
    QCOMPARE(bar.getVolume(), 40);
}

void TestAudioPlayerBar::playPauseAndClose()
{
    // On the heap because the bar has to be destroyed in the middle of the test, while the spies
    // live on to be read.
    auto *bar = new KyAudioPlayerBar;
    bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar));
    const QString path = KyTest::tempDir() + QStringLiteral("/song.mp3");
    QVERIFY(KyTest::writeFile(path, "ID3"));
    bar->playAudio(path);
    QSignalSpy pauses(bar, &KyAudioPlayerBar::pauseAudio);
    auto *play = child<QPushButton>(bar, "pushButtonPlay");
    // playAudio left the button checked, so the first click unchecks it and asks for a pause, and
    // the second asks to play.
    play->click();
    play->click();
    QCOMPARE(pauses.count(), 2);
    QCOMPARE(pauses.at(0).at(0).toBool(), true);  // pause
    QCOMPARE(pauses.at(1).at(0).toBool(), false);  // play

    QSignalSpy closes(bar, &KyAudioPlayerBar::closeAudio);
    child<QPushButton>(bar, "pushButtonClose")->click();
    QCOMPARE(closes.count(), 1);
    QVERIFY(!bar->isVisible());
    delete bar;
    // Destroying the bar emits closeAudio once more, even after the close button did, so receivers
    // have to cope with two.
    QCOMPARE(closes.count(), 2);
}

void TestAudioPlayerBar::microphoneMute()
{
    // The spy on tipShow can store its QLabel pointer argument only if the type is registered
    // first.
    qRegisterMetaType<QLabel *>();
    KyAudioPlayerBar bar;
    auto *mute = child<QPushButton>(&bar, "pushButtonMute");
    // isHidden is used because isVisible would be false for any child of a bar not yet shown.
    QVERIFY(mute->isHidden());
    QSignalSpy changes(&bar, &KyAudioPlayerBar::microphoneMuteChanged);
    QSignalSpy tips(&bar, &KyAudioPlayerBar::tipShow);
    bar.setMicrophoneMute(true);
    QVERIFY(bar.getMute());
    // Muting from code changes the state silently; only the click further down is reported.
    QCOMPARE(changes.count(), 0);

    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.setMuteVisible(true);
    QVERIFY(mute->isVisible());
    QVERIFY(child(&bar, "label_2")->isVisible());
    QCOMPARE(tips.count(), 1);
    auto *tip = tips.first().at(0).value<QLabel *>();
    QCOMPARE(tip->pos(), QPoint(mute->x() + mute->width() / 2, mute->y() - mute->height()));
    QVERIFY(!tip->isVisible());
    // The events are sent directly, so the result does not depend on where the real mouse pointer
    // is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(mute, &enter);
    QVERIFY(tip->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(mute, &leave);
    QVERIFY(!tip->isVisible());

    // The microphone is muted at this point, so the click unmutes it and the signal carries the
    // new state, false.
    mute->click();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().at(0).toBool(), false);
}

QTEST_MAIN(TestAudioPlayerBar)
#include "tst_audioplayerbar.moc"
