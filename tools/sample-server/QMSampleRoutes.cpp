#include "QMSampleServer.h"

// Each area of the web API registers its calls from its own file.
void QMRegisterAccountRoutes(QMSampleServer &server);

void QMRegisterSampleRoutes(QMSampleServer &server)
{
    QMRegisterAccountRoutes(server);
}
