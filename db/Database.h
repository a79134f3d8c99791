#pragma once
// The one database session of the monitor: a connection, its one transaction
// and the query objects bound to them. Files that use the whole session
// include this; one class is in each of the headers below.
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Query.h"
#include "db/Transaction.h"
