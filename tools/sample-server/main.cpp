/*
 * Starts the sample web API: reads a port and optional signing key from the command line,
 * configures a QMSampleServer, listens, and runs the Qt event loop; failing to listen exits with
 * status 1.
 */
#include "QMSampleServer.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Pictures are drawn with QPainter, which wants a GUI application; no window is opened.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sample web API for the game-store client"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (default 8650)."),
                                  QStringLiteral("port"), QStringLiteral("8650"));
    QCommandLineOption keyOption(QStringLiteral("sign-key"), QStringLiteral("Six-digit signing key."),
                                 QStringLiteral("key"));
    parser.addOption(portOption);
    parser.addOption(keyOption);
    // On --help or an unknown option, this prints a message and exits the process.
    parser.process(app);

    QMSampleServer server;
    server.setRecordLimit(0); // the record is for tests; a long run keeps nothing
    if (parser.isSet(keyOption))
        server.setSignKey(parser.value(keyOption));
    // toUShort yields 0 for text that is not a number from 0 to 65535, so --port=70000 becomes 0.
    if (!server.listen(quint16(parser.value(portOption).toUShort()))) {
        QTextStream(stderr) << "sample-server: cannot listen on port " << parser.value(portOption) << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "sample-server: serving " << server.endpoint() << Qt::endl;
    return app.exec();
}
