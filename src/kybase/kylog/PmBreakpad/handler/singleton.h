/*
 * Builds the shared object through a three-state flag: the thread that moves it from Empty to
 * Creating constructs the object, and others yield until it reads Created.
 */
#pragma once

#include <QAtomicInt>
#include <QScopedPointer>
#include <QThread>

// Creates one T on first use, safely from any thread, and deletes it at exit.
template <typename T>
class Singleton
{
public:
    static T *instance();

private:
    enum State { Empty = 0, Creating = 1, Created = 2 };
    static QScopedPointer<T> tptr;
    static QAtomicInt flag;
};

template <typename T>
QScopedPointer<T> Singleton<T>::tptr;

template <typename T>
QAtomicInt Singleton<T>::flag;

template <typename T>
T *Singleton<T>::instance()
{
    if (flag.loadAcquire() == Created)
        return tptr.data();
    if (flag.testAndSetOrdered(Empty, Creating)) {
        tptr.reset(new T);
        // Pairs with the acquiring loads: a thread that reads Created also sees the finished
        // object.
        flag.storeRelease(Created);
        return tptr.data();
    }
    // T's constructor must not call instance(): the flag would stay at Creating and this loop
    // would never end.
    while (flag.loadAcquire() != Created)
        QThread::yieldCurrentThread();
    return tptr.data();
}
