// The client's style sheet colours its own boxes and leaves Qt's dialogs readable.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "kylaunch.h"
#include "uicommon/pmmessagebox.h"

namespace {

QPushButton *defaultButton(QWidget *dialog)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->isDefault())
            return b;
    }
    return nullptr;
}

// Pixels of text drawn dark on a light button.
int darkPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += QColor(image.pixel(x, y)).lightness() < 80 ? 1 : 0;
    }
    return count;
}

} // namespace

class TestStyleSheet : public QObject
{
    Q_OBJECT
private slots:
    void defaultButtons_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addRow("1920") << 1920;
        QTest::addRow("1280") << 1280;
    }
    // The default button of a file dialog is dark text on Qt's light button, as in
    // any dialog; the client's message boxes keep their white text on coloured art.
    void defaultButtons()
    {
        QFETCH(int, screenWidth);
        qApp->setStyleSheet(KYLaunch::styleSheetText(screenWidth));
        QTemporaryDir folder;
        QFile chosen(folder.filePath(QStringLiteral("lesson.pdf")));
        QVERIFY(chosen.open(QIODevice::WriteOnly));
        chosen.close();
        QFileDialog files(nullptr, QStringLiteral("Select a file"), folder.path());
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.show();
        files.selectFile(chosen.fileName());
        QPushButton *open = defaultButton(&files);
        QVERIFY(open);
        QTRY_VERIFY(open->isEnabled());
        QCOMPARE(darkPixels(open->grab().toImage()) > 0, true);

        PmMessageBox box(nullptr);
        box.setText(QStringLiteral("text"));
        box.addCustomButton(QStringLiteral("OK"));
        box.setDefaultButton(0);
        box.show();
        QPushButton *ok = defaultButton(&box);
        QVERIFY(ok);
        ok->ensurePolished();
        QCOMPARE(ok->palette().color(QPalette::ButtonText), QColor(Qt::white));
        qApp->setStyleSheet(QString());
    }
};

QTEST_MAIN(TestStyleSheet)
#include "tst_stylesheet.moc"
