#pragma once

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

// Tests of the remembered logins talk to a real Secret Service: the first thing main
// does is to start the test again inside keyring-session.sh.
namespace KyLoginTest {

inline void enterKeyringSession(int argc, char **argv)
{
    if (std::getenv("KY_KEYRING_SESSION"))
        return;
    std::vector<char *> args;
    args.push_back(const_cast<char *>("sh"));
    args.push_back(const_cast<char *>(SRCDIR "/keyring-session.sh"));
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("sh", args.data());
    std::perror("keyring-session.sh");
    std::exit(2);
}

} // namespace KyLoginTest

#define KY_KEYRING_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        KyLoginTest::enterKeyringSession(argc, argv);                                              \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
