#pragma once

// Installs the exchange library's routines where the layers below reach them:
// the data module's exports and $5 import, and the filing windows of the report
// run. The program calls it once at start.
namespace TlvExchange {
void Install();
} // namespace TlvExchange
