#include "UiTestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace uitest {

bool waitFor(const std::function<bool()>& cond, int timeoutMs)
{
    if (cond())
        return true;
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cond() || elapsed.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    return cond();
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace uitest
