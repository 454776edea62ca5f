#pragma once

#include <QApplication>
#include <QString>

#include "singleapplication_export.h"

// The client's application object. Besides being an ordinary widgets application
// it remembers the address the operating system opened the program with: the
// address of a file-open event (how the desktop hands a custom-scheme link to a
// running bundle) or, where links are passed on the command line, the first
// argument whose scheme is "tekoclient".
class SINGLEAPPLICATION_EXPORT QtSingleApplication : public QApplication
{
    Q_OBJECT
public:
    QtSingleApplication(int &argc, char **argv, bool gui = true);
    ~QtSingleApplication() override;

    // The address text, empty when the program was started normally.
    QString getOpenUrl() const;

    // The first argument (after the program) that is a "tekoclient:" link, empty
    // when there is none.
    static QString openUrlFromArguments(const QStringList &arguments);

protected:
    bool event(QEvent *event) override;

private:
    QString m_openUrl;
};
