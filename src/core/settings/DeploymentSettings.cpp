/*
 * Gives a backend kind the lower-case name that the settings use.
 */
#include "DeploymentSettings.h"

namespace orvella::core {

QString backendName(BackendKind kind)
{
    return kind == BackendKind::Firebase ? QStringLiteral("firebase") : QStringLiteral("local");
}

} // namespace orvella::core
