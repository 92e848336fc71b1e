/*
 * Gathers the registration of every area of the sample web API into one call.
 * QMRegisterSampleRoutes runs each area's registration in turn on the same server. Each area adds
 * its handlers there, keyed by action name and optionally by operation, and requests to /api.php
 * are later dispatched to them.
 */
#include "QMSampleServer.h"

// Each area of the web API registers its calls from its own file.
void QMRegisterAccountRoutes(QMSampleServer &server);
void QMRegisterGameRoutes(QMSampleServer &server);
void QMRegisterNewsRoutes(QMSampleServer &server);
void QMRegisterOpeningsRoutes(QMSampleServer &server);
void QMRegisterListRoutes(QMSampleServer &server);
void QMRegisterHomeRoutes(QMSampleServer &server);
void QMRegisterSearchRoutes(QMSampleServer &server);
void QMRegisterMyRoutes(QMSampleServer &server);
void QMRegisterUserCentreRoutes(QMSampleServer &server);
void QMRegisterWalletRoutes(QMSampleServer &server);
void QMRegisterChannelRoutes(QMSampleServer &server);
void QMRegisterEarningsRoutes(QMSampleServer &server);

// The server's constructor calls this, so every handler is in place before listen can open the
// port.
void QMRegisterSampleRoutes(QMSampleServer &server)
{
    QMRegisterAccountRoutes(server);
    QMRegisterGameRoutes(server);
    QMRegisterNewsRoutes(server);
    QMRegisterOpeningsRoutes(server);
    QMRegisterListRoutes(server);
    QMRegisterHomeRoutes(server);
    QMRegisterSearchRoutes(server);
    QMRegisterMyRoutes(server);
    QMRegisterUserCentreRoutes(server);
    QMRegisterWalletRoutes(server);
    QMRegisterChannelRoutes(server);
    QMRegisterEarningsRoutes(server);
}
