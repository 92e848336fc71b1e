// The floor that Qt itself sets: a Widgets program that opens a window of the client's size and
// exits at its first paint, reporting the time since its process started and its resident memory.
#include "QMBenchSupport.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {
class FirstPaintWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Qt::white);
        if (m_done)
            return;
        m_done = true;
        qmbReport("startup.floor", qmbSinceProcessStartMs());
        qmbReport("rss.floor", qmbResidentKiB() / 1024.0);
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }

private:
    bool m_done = false;
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FirstPaintWindow w;
    w.resize(375, 667);
    w.show();
    return app.exec();
}
