#include "QMSampleServer.h"

// Each area of the web API registers its calls from its own file.
void QMRegisterAccountRoutes(QMSampleServer &server);
void QMRegisterGameRoutes(QMSampleServer &server);
void QMRegisterNewsRoutes(QMSampleServer &server);
void QMRegisterListRoutes(QMSampleServer &server);
void QMRegisterHomeRoutes(QMSampleServer &server);

void QMRegisterSampleRoutes(QMSampleServer &server)
{
    QMRegisterAccountRoutes(server);
    QMRegisterGameRoutes(server);
    QMRegisterNewsRoutes(server);
    QMRegisterListRoutes(server);
    QMRegisterHomeRoutes(server);
}
