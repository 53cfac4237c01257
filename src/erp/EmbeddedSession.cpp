#include "erp/EmbeddedSession.h"

#include "db/DatabaseConnection.h"
#include "erp/EmbeddedRoutines.h"

namespace agregar::erp {

void registerEmbeddedSession()
{
    db::setSqliteSessionHooks({ &installRoutines, &logon });
}

} // namespace agregar::erp
