#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "servicedouble.h"

// Shared set-up of the API client tests: the service double, a staged setting.ini
// pointing every address at it, and a guarded main that runs the test as a child and
// then checks that neither its output nor any log file holds one of the secrets below.
namespace ApiTest {

// Secrets of the tests (deployment values in real life). The guard greps for them.
extern const char kPassword[];
extern const char kToken[];
extern const char kToken2[];
extern const char kClientSecret[];
extern const char kClientId[];

enum class Scheme { Http, Https, HttpsUntrusted };
// From KY_API_SCHEME ("http", "https", "https-untrusted"); http when unset.
Scheme schemeFromEnvironment();

// Starts the double, trusts its CA for Https, writes the settings file of the bundle
// (addresses, OAuth client, IP lookup, AES key) and starts logging. Call first.
bool stage(KyTest::ServiceDouble &svc, Scheme scheme);
// The base address the settings point at.
QString base(const KyTest::ServiceDouble &svc, Scheme scheme);

// Body of a logged request parsed as a JSON object.
QJsonObject body(const QJsonObject &entry);
QString header(const QJsonObject &entry, const char *name);

// Runs the test object in a child process of this program and scans the child's
// output and the bundle's logs folder for the secrets; returns the exit code.
int guardedMain(int argc, char **argv, QObject *test);

} // namespace ApiTest

#define API_TEST_MAIN(TestClass)                                                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QCoreApplication app(argc, argv);                                                          \
        TestClass test;                                                                            \
        return ApiTest::guardedMain(argc, argv, &test);                                            \
    }
