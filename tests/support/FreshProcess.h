#pragma once

#include <QByteArray>
#include <QTest>

// ThreadSanitizer takes the threads a process has running when it forks (Qt Test's watchdog, at
// least) as still running in the child, whose own new threads then reuse their ids and stacks,
// and it dies of that. A test that forks children that walk on threads therefore runs its
// current row alone in a fresh copy of this program that has no other thread when it forks.
namespace freshprocess {

// True inside that fresh copy.
bool inside();

struct Run {
    bool passed = false;
    bool skipped = false;
    QByteArray output;
};

// Runs the current test function's current row in a fresh copy of this program.
Run currentRow();

} // namespace freshprocess

// Placed first in a test function: outside the fresh copy, runs the row there and reports it.
#define RUN_IN_FRESH_PROCESS()                                                                     \
    do {                                                                                           \
        if (!freshprocess::inside()) {                                                             \
            const freshprocess::Run fresh = freshprocess::currentRow();                            \
            if (fresh.skipped)                                                                     \
                QSKIP(fresh.output.constData());                                                   \
            QVERIFY2(fresh.passed, fresh.output.constData());                                      \
            return;                                                                                \
        }                                                                                          \
    } while (false)
